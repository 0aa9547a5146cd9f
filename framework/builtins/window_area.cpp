// plugin:window|...: reading a window's state, the windows and monitors of the run, the cursor, and the
// maximisation toggle of title bars. Positions and sizes come as GTK and the window manager report them.
#include <cctype>

#include "framework/arguments.h"
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/target_window.h"

namespace kavro::framework::builtins {

namespace {

using detail::WindowCore;
using nlohmann::json;

// The client area's place on the screen and its size, in logical pixels.
GdkRectangle inner_rectangle(WindowCore& w) {
    // The zeros matter for the early return below, which fills in only the size and leaves the
    // place at 0,0.
    GdkRectangle r{0, 0, 0, 0};
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w.gtk_window));
    // A GTK window has no GDK window until it is realized, so there is no origin to ask for yet;
    // GTK's own idea of the size stands in.
    if (surface == nullptr) {
        gtk_window_get_size(w.gtk_window, &r.width, &r.height);
        return r;
    }
    gdk_window_get_origin(surface, &r.x, &r.y);
    r.width = gdk_window_get_width(surface);
    r.height = gdk_window_get_height(surface);
    return r;
}

// The same with the frame the window manager draws around it.
GdkRectangle outer_rectangle(WindowCore& w) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w.gtk_window));
    // Without a GDK window there is no frame to measure, so the outer rectangle equals the inner
    // one until the window is realized.
    if (surface == nullptr) return inner_rectangle(w);
    GdkRectangle r{0, 0, 0, 0};
    gdk_window_get_frame_extents(surface, &r);
    return r;
}

// Turns a reader of a WindowCore into a function of the shape the table holds. The window lookup
// and its error are handled here once, so a reader can rely on having a window. Because Read is a
// template argument, each use is a plain function whose address fits a constexpr table. Read runs
// on the calling thread: nothing here moves it to the event-loop thread, to which the GTK members
// of WindowCore belong.
template <auto Read>
CommandResult on_window(const PageCall& call) {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    return Read(**window);
}

json inner_position(WindowCore& w) {
    auto r = inner_rectangle(w);
    return scaled_position(r.x, r.y, scale_of(w));
}

json outer_position(WindowCore& w) {
    auto r = outer_rectangle(w);
    return scaled_position(r.x, r.y, scale_of(w));
}

json inner_size(WindowCore& w) {
    auto r = inner_rectangle(w);
    return scaled_size(r.width, r.height, scale_of(w));
}

json outer_size(WindowCore& w) {
    auto r = outer_rectangle(w);
    return scaled_size(r.width, r.height, scale_of(w));
}

json inner_bounds(WindowCore& w) {
    return scaled_bounds(inner_rectangle(w), scale_of(w));
}

json outer_bounds(WindowCore& w) {
    return scaled_bounds(outer_rectangle(w), scale_of(w));
}

json scale_factor(WindowCore& w) {
    return json(scale_of(w));
}

// GTK gives null for a window whose title was never set, and a std::string must not be built from
// null; such a window answers with an empty text.
json title(WindowCore& w) {
    const char* text = gtk_window_get_title(w.gtk_window);
    return json(std::string(text != nullptr ? text : ""));
}

// Compares without regard to case and only at the end: "Adwaita-dark" and "Adwaita:Dark" count as
// dark, "Darkly" does not. The cast to unsigned char is needed because std::tolower is undefined
// for negative values, which bytes above 0x7f can be in a plain char.
bool names_dark(const char* theme_name) {
    if (theme_name == nullptr) return false;
    std::string name(theme_name);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.ends_with("-dark") || name.ends_with(":dark");
}

// The desktop's dark or light setting, as GTK applies it to the window.
json theme(WindowCore& w) {
    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(w.gtk_window));
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    // g_object_get hands out a copy of the string that the caller owns, so it is freed below, but
    // only after names_dark has read it. The closing nullptr ends the argument list.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name,
                 nullptr);
    // Either sign is enough: an application preference for dark, or a theme that is dark by name
    // even though the preference is off.
    bool dark = prefer_dark != FALSE || names_dark(theme_name);
    g_free(theme_name);
    return json(dark ? "dark" : "light");
}

// Before the window is realized the state is empty, so the minimized, fullscreen and always-on-top
// readers answer false.
GdkWindowState state_of(WindowCore& w) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w.gtk_window));
    return surface != nullptr ? gdk_window_get_state(surface) : GdkWindowState{};
}

json is_focused(WindowCore& w) {
    return json(gtk_window_is_active(w.gtk_window) != FALSE);
}
json is_maximized(WindowCore& w) {
    return json(gtk_window_is_maximized(w.gtk_window) != FALSE);
}
json is_minimized(WindowCore& w) {
    return json((state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0);
}
json is_fullscreen(WindowCore& w) {
    return json((state_of(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
}
json is_visible(WindowCore& w) {
    // The widget's flag tells whether the window was shown, the state whether it is withdrawn from
    // the screen. A minimized window therefore still counts as visible.
    return json(gtk_widget_get_visible(GTK_WIDGET(w.gtk_window)) != FALSE &&
                (state_of(w) & GDK_WINDOW_STATE_WITHDRAWN) == 0);
}
json is_decorated(WindowCore& w) {
    return json(gtk_window_get_decorated(w.gtk_window) != FALSE);
}
json is_resizable(WindowCore& w) {
    return json(gtk_window_get_resizable(w.gtk_window) != FALSE);
}
json is_enabled(WindowCore& w) {
    return json(gtk_widget_get_sensitive(GTK_WIDGET(w.gtk_window)) != FALSE);
}
json is_always_on_top(WindowCore& w) {
    return json((state_of(w) & GDK_WINDOW_STATE_ABOVE) != 0);
}
// A window that cannot be resized cannot be maximised either.
json is_maximizable(WindowCore& w) {
    return json(gtk_window_get_resizable(w.gtk_window) != FALSE);
}
// Every window of this shell is a normal top-level window, which the window manager lets minimise.
json is_minimizable(WindowCore& w) {
    return json(gtk_window_get_type_hint(w.gtk_window) == GDK_WINDOW_TYPE_HINT_NORMAL);
}
json is_closable(WindowCore& w) {
    return json(gtk_window_get_deletable(w.gtk_window) != FALSE);
}

// A maximized window is restored even if it is not resizable; one that is neither maximized nor
// resizable stays as it is, and the answer is null in every case. The window manager carries out
// the request later, so is_maximized may still give the old state right after this returns.
json toggle_maximize(WindowCore& w) {
    if (gtk_window_is_maximized(w.gtk_window) != FALSE) {
        gtk_window_unmaximize(w.gtk_window);
    } else if (gtk_window_get_resizable(w.gtk_window) != FALSE) {
        // Must come before the maximize request: the frame's extra size can only be noted while
        // the window is still in its normal state.
        detail::note_normal_frame(w);
        gtk_window_maximize(w.gtk_window);
    }
    return json(nullptr);
}

// The lock keeps other threads from changing the map during the walk. Labels come out in the map's
// sorted order, and an entry whose GTK window is already destroyed is left out.
CommandResult get_all_windows(const PageCall& call) {
    json labels = json::array();
    std::lock_guard lock(call.app.core()->windows_mutex);
    for (const auto& [label, window] : call.app.core()->windows) {
        if (window->gtk_window != nullptr) labels.push_back(label);
    }
    return labels;
}

// A monitor as {"name", "position", "size", "work_area", "scale_factor"}, in physical pixels.
json monitor_json(GdkMonitor* monitor) {
    // Lets callers pass on a failed lookup unchecked: primary_monitor, for one, gets null from GDK
    // when no monitor is set as primary.
    if (monitor == nullptr) return json(nullptr);
    GdkRectangle geometry;
    GdkRectangle work_area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    // GDK gives geometry in logical pixels, so values are multiplied by this factor, widened to 64
    // bits first so that the product cannot overflow an int. A 1920x1080 monitor at x 1920 with
    // factor 2 is reported at x 3840 with size 3840x2160.
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    json name = model != nullptr ? json(std::string(model)) : json(nullptr);
    return json{
        {"name", name},
        {"position", point_json(std::int64_t{geometry.x} * scale, std::int64_t{geometry.y} * scale)},
        {"size", size_json(std::int64_t{geometry.width} * scale, std::int64_t{geometry.height} * scale)},
        {"work_area", scaled_bounds(work_area, scale)["physical"]},
        {"scale_factor", scale}};
}

// Prefers the display of the calling window and falls back to the default one when the call has no
// window or its window is already destroyed.
GdkDisplay* display_of(const PageCall& call) {
    if (call.window && call.window->core()->gtk_window != nullptr) {
        return gtk_widget_get_display(GTK_WIDGET(call.window->core()->gtk_window));
    }
    return gdk_display_get_default();
}

CommandResult available_monitors(const PageCall& call) {
    GdkDisplay* display = display_of(call);
    json monitors = json::array();
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return monitors;
}

json current_monitor(WindowCore& w) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w.gtk_window));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk_window));
    // GDK finds the monitor from the GDK window, so an unrealized window has no current monitor
    // and answers null.
    if (surface == nullptr) return json(nullptr);
    return monitor_json(gdk_display_get_monitor_at_window(display, surface));
}

CommandResult primary_monitor(const PageCall& call) {
    return monitor_json(gdk_display_get_primary_monitor(display_of(call)));
}

// The monitor that holds the point given in physical pixels, or null.
CommandResult monitor_from_point(const PageCall& call) {
    auto x = args::number(call, "x");
    if (!x) return std::unexpected(x.error());
    auto y = args::number(call, "y");
    if (!y) return std::unexpected(y.error());
    GdkDisplay* display = display_of(call);
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle g;
        gdk_monitor_get_geometry(monitor, &g);
        const double scale = gdk_monitor_get_scale_factor(monitor);
        // The left and top edges belong to the monitor, the right and bottom ones do not, so
        // neighbours never share an edge: with two 1920-wide monitors side by side at factor 1, x
        // 1920 matches only the second. The first match in GDK's order wins.
        if (*x >= g.x * scale && *x < (g.x + g.width) * scale && *y >= g.y * scale &&
            *y < (g.y + g.height) * scale) {
            return monitor_json(monitor);
        }
    }
    return json(nullptr);
}

CommandResult cursor_position(const PageCall& call) {
    GdkDisplay* display = display_of(call);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    // A missing seat and a seat without a pointer end in the same error below.
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::unexpected(std::string("the display has no pointer"));
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The pointer's place is in logical pixels, as this lookup expects. The factor comes from the
    // monitor under the pointer, not from the calling window, which may be on another one.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
    return scaled_position(x, y, scale);
}

// Functions that take the call itself stand here directly; readers of a WindowCore must go through
// on_window.
constexpr BuiltinEntry entries[] = {
    {"get_all_windows", get_all_windows},
    {"available_monitors", available_monitors},
    {"current_monitor", on_window<current_monitor>},
    {"primary_monitor", primary_monitor},
    {"monitor_from_point", monitor_from_point},
    {"cursor_position", cursor_position},
    {"scale_factor", on_window<scale_factor>},
    {"inner_position", on_window<inner_position>},
    {"outer_position", on_window<outer_position>},
    {"inner_size", on_window<inner_size>},
    {"outer_size", on_window<outer_size>},
    {"inner_bounds", on_window<inner_bounds>},
    {"outer_bounds", on_window<outer_bounds>},
    {"title", on_window<title>},
    {"theme", on_window<theme>},
    {"is_focused", on_window<is_focused>},
    {"is_maximized", on_window<is_maximized>},
    {"is_minimized", on_window<is_minimized>},
    {"is_fullscreen", on_window<is_fullscreen>},
    {"is_visible", on_window<is_visible>},
    {"is_decorated", on_window<is_decorated>},
    {"is_resizable", on_window<is_resizable>},
    {"is_enabled", on_window<is_enabled>},
    {"is_always_on_top", on_window<is_always_on_top>},
    {"is_maximizable", on_window<is_maximizable>},
    {"is_minimizable", on_window<is_minimizable>},
    {"is_closable", on_window<is_closable>},
    {"internal_toggle_maximize", on_window<toggle_maximize>},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const BuiltinEntry> window_builtins() {
    return entries;
}

}  // namespace kavro::framework::builtins
