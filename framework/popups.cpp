// A page's new window (window.open, a link with a target of its own) opens as the webview's own popup: a
// plain window around a webview related to the opener. It is none of the program's labelled windows: it gets
// no page API, no initialization script and no failure handlers, so nothing in it can call a command.
#include <algorithm>
#include <chrono>
#include <string>

#include "framework/detail/core.h"

namespace kavro::framework::detail {

namespace {

constexpr const char* ends_key = "kavro-popup-process-ends";
constexpr const char* popup_agent_mark = "KavroPopup";

// A page's features cannot make a window larger than any screen; the engine holds them to 100 x 100 or more.
constexpr int smallest_popup_side = 100;
constexpr int largest_popup_width = 7680;
constexpr int largest_popup_height = 4320;

int side(int asked, int largest) {
    return std::clamp(asked, smallest_popup_side, largest);
}

void on_ready_to_show(WebKitWebView* popup, gpointer) {
    if (gtk_widget_get_parent(GTK_WIDGET(popup)) != nullptr) return;
    GdkRectangle asked{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup), &asked);
    // The engine reports its smallest size, 100 x 100, also for a request that names no size: that and
    // anything smaller take the framework's default size.
    const bool sized = asked.width > smallest_popup_side || asked.height > smallest_popup_side;
    const LogicalSize fallback = WindowBuilder{}.inner_size;
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(
        window, sized ? side(asked.width, largest_popup_width) : static_cast<int>(fallback.width),
        sized ? side(asked.height, largest_popup_height) : static_cast<int>(fallback.height));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
    gtk_widget_show_all(GTK_WIDGET(window));
}

// window.close() from the popup's page.
void on_close(WebKitWebView* popup, gpointer) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(popup));
    gtk_widget_destroy(GTK_IS_WINDOW(top) ? top : GTK_WIDGET(popup));
}

gboolean on_popup_load_failed(WebKitWebView* popup, WebKitLoadEvent, gchar* failing_uri, GError* error,
                              gpointer) {
    // Real failures get the engine's own error page.
    return engine_outcome(popup, failing_uri, error) ? TRUE : FALSE;
}

void on_popup_process_ended(WebKitWebView* popup, WebKitWebProcessTerminationReason reason, gpointer) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* ends = static_cast<ProcessEnds*>(g_object_get_data(G_OBJECT(popup), ends_key));
    const char* uri = webkit_web_view_get_uri(popup);
    if (ends == nullptr || uri == nullptr || *uri == '\0') return;
    if (ends->note_end(std::chrono::steady_clock::now())) webkit_web_view_load_uri(popup, uri);
}

}  // namespace

std::string not_in_popup_guard() {
    return std::string(R"(if (navigator.userAgent.endsWith(" )") + popup_agent_mark +
           R"(")) throw new Error("no shell scripts in a popup");)" + "\n";
}

GtkWidget* open_popup(WebKitWebView* opener, WebKitNavigationAction*, gpointer) {
    // Settings of its own, with the engine's defaults, a user agent that carries the popup's mark, and no
    // per-site changes of the user agent that could drop the mark.
    WebKitSettings* settings = webkit_settings_new();
    const std::string agent = std::string(webkit_settings_get_user_agent(settings)) + " " + popup_agent_mark;
    webkit_settings_set_user_agent(settings, agent.c_str());
    webkit_settings_set_enable_site_specific_quirks(settings, FALSE);
    auto* popup = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings", settings, nullptr));
    g_object_unref(settings);  // the webview holds it
    g_object_set_data_full(G_OBJECT(popup), ends_key, new ProcessEnds{},
                           [](gpointer data) { delete static_cast<ProcessEnds*>(data); });
    g_signal_connect(popup, "ready-to-show", G_CALLBACK(on_ready_to_show), nullptr);
    g_signal_connect(popup, "close", G_CALLBACK(on_close), nullptr);
    g_signal_connect(popup, "load-failed", G_CALLBACK(on_popup_load_failed), nullptr);
    g_signal_connect(popup, "web-process-terminated", G_CALLBACK(on_popup_process_ended), nullptr);
    g_signal_connect(popup, "create", G_CALLBACK(open_popup), nullptr);
    return GTK_WIDGET(popup);
}

}  // namespace kavro::framework::detail
