// plugin:webview|...: the webviews of the run (each window holds one, labelled as its window), their place in
// their window and size, and the developer tools (WebKit's inspector).
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/target_window.h"

namespace kavro::framework::builtins {

namespace {

using detail::WindowCore;
using nlohmann::json;

CommandResult get_all_webviews(const PageCall& call) {
    json webviews = json::array();
    std::lock_guard lock(call.app.core()->windows_mutex);
    for (const auto& [label, window] : call.app.core()->windows) {
        if (window->webview == nullptr) continue;
        webviews.push_back(json{{"label", label}, {"window_label", label}});
    }
    return webviews;
}

// The webview's allocation within its window, in logical pixels.
Result<GtkAllocation> webview_allocation(WindowCore& w) {
    if (w.webview == nullptr) return std::unexpected("webview `" + w.label + "` is closed");
    GtkAllocation allocation;
    gtk_widget_get_allocation(GTK_WIDGET(w.webview), &allocation);
    int x = 0;
    int y = 0;
    // Relative to the window's client area, whatever holds the webview inside it.
    if (gtk_widget_translate_coordinates(GTK_WIDGET(w.webview), GTK_WIDGET(w.gtk_window), 0, 0, &x, &y)) {
        allocation.x = x;
        allocation.y = y;
    }
    return allocation;
}

CommandResult webview_position(const PageCall& call) {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    auto allocation = webview_allocation(**window);
    if (!allocation) return std::unexpected(allocation.error());
    return scaled_position(allocation->x, allocation->y, scale_of(**window));
}

CommandResult webview_size(const PageCall& call) {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    auto allocation = webview_allocation(**window);
    if (!allocation) return std::unexpected(allocation.error());
    return scaled_size(allocation->width, allocation->height, scale_of(**window));
}

// Opens the inspector when it is not shown, closes it when it is; answers whether it is now open.
CommandResult toggle_devtools(const PageCall& call) {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    WebKitWebView* webview = (*window)->webview;
    if (webview == nullptr) return std::unexpected("webview `" + (*window)->label + "` is closed");
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(webview);
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
        webkit_web_inspector_close(inspector);
        return json(false);
    }
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(webview), TRUE);
    webkit_web_inspector_show(inspector);
    return json(true);
}

constexpr BuiltinEntry entries[] = {
    {"get_all_webviews", get_all_webviews},
    {"webview_position", webview_position},
    {"webview_size", webview_size},
    {"internal_toggle_devtools", toggle_devtools},
};

}  // namespace

std::span<const BuiltinEntry> webview_builtins() {
    return entries;
}

}  // namespace kavro::framework::builtins
