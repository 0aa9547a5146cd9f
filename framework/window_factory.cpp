// Building a window with its webview, and the window's signals.
#include "framework/builtins/menus.h"
#include "framework/detail/core.h"
#include "framework/error_status.h"
#include "framework/uri_scheme.h"
#include "framework/window_title.h"

namespace kavro::framework::detail {

namespace {

WindowCore& core_of(gpointer data) {
    return *static_cast<WindowCore*>(data);
}

// Each GObject of the window keeps the window's core alive for as long as its signals may fire.
void keep_core(gpointer object, const std::shared_ptr<WindowCore>& core) {
    g_object_set_data_full(G_OBJECT(object), "kavro-window-core", new std::shared_ptr<WindowCore>(core),
                           [](gpointer data) { delete static_cast<std::shared_ptr<WindowCore>*>(data); });
}

void on_destroy(GtkWidget*, gpointer data) {
    auto& window = core_of(data);
    window.open = false;
    window.gtk_window = nullptr;
    window.webview = nullptr;
    window.listeners.clear();
    // Handlers may hold handles of this window; let them go with it.
    window.focus_handlers.clear();
    window.failure_handlers.clear();
    auto app = window.app.lock();
    if (!app) return;
    bool last = false;
    {
        std::lock_guard lock(app->windows_mutex);
        app->windows.erase(window.label);
        last = app->windows.empty();
    }
    // The program ends with its last window.
    if (last && app->main_loop != nullptr) g_main_loop_quit(app->main_loop);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto self = core_of(data).shared_from_this();
    Window window(self);
    auto handlers = self->focus_handlers;  // a handler may add another
    for (auto& handler : handlers) handler(window);
    return FALSE;
}

// A resize asked for is done once the window reports that size.
gboolean on_configure(GtkWidget*, GdkEvent* event, gpointer data) {
    auto& window = core_of(data);
    const auto& configure = event->configure;
    if (window.requested_size && configure.width == static_cast<int>(window.requested_size->width) &&
        configure.height == static_cast<int>(window.requested_size->height)) {
        window.requested_size.reset();
    }
    if (window.gtk_window != nullptr) check_centre(window);
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto& window = core_of(data);
    if (window.centre_when_restored && window.gtk_window != nullptr &&
        (event->new_window_state & restoring_states) == 0) {
        (void)centre_window(window);
    }
    return FALSE;
}

bool same_origin(const url::Url* first, const url::Url& second) {
    return first != nullptr && first->scheme == second.scheme && first->host == second.host &&
           first->port == second.port;
}

// The window's address is that of the document it shows. WebKit names a requested navigation's target as the
// webview's address at once, while the old document still runs and can still call; so a new origin is taken
// only when its document commits, and changes within the origin (history, fragments) at once.
void on_uri_changed(GObject*, GParamSpec*, gpointer data) {
    auto& window = core_of(data);
    if (window.webview == nullptr) return;
    const char* uri = webkit_web_view_get_uri(window.webview);
    auto address = url::parse(uri != nullptr ? uri : "");
    if (!address) return;
    std::shared_ptr<const url::Url> shown;
    {
        std::lock_guard lock(window.address_mutex);
        shown = window.parsed_address;
    }
    if (same_origin(shown.get(), *address)) set_shown_address(window, uri);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& window = core_of(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        // A new document has none of the old one's listeners.
        window.listeners.clear();
        const char* uri = webkit_web_view_get_uri(view);
        set_shown_address(window, uri != nullptr ? uri : "");
    }
    if (event == WEBKIT_LOAD_STARTED) window.tls_failure_status.reset();
}

gboolean on_load_failed_with_tls_errors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags errors,
                                        gpointer data) {
    core_of(data).tls_failure_status = web_error_status_for_certificate(errors);
    return FALSE;  // the load then fails as usual
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
    auto self = core_of(data).shared_from_this();
    // The engine's own outcomes (a download, another scheme, a cancelled navigation) are no failure to load:
    // the page stays, with neither an error page nor the failure handlers.
    if (!self->tls_failure_status && engine_outcome(self->webview, failing_uri, error)) return TRUE;
    if (self->failure_handlers.empty()) return FALSE;
    NavigationFailure failure;
    failure.uri = failing_uri != nullptr ? failing_uri : "";
    failure.web_error_status = self->tls_failure_status.value_or(web_error_status(error));
    failure.message = error != nullptr && error->message != nullptr ? error->message : "";
    self->tls_failure_status.reset();
    Window window(self);
    bool handled = false;
    auto handlers = self->failure_handlers;
    for (auto& handler : handlers) handled = handler(window, failure) || handled;
    return handled ? TRUE : FALSE;
}

WebKitUserContentManager* make_content_manager(AppCore& app, const WindowBuilder& builder) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto add_script = [content](const std::string& source) {
        // A popup shares its opener's content manager (the engine gives it no other), so each script first
        // makes sure that it is not in one.
        const std::string guarded = not_in_popup_guard() + source;
        WebKitUserScript* script =
            webkit_user_script_new(guarded.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    };
    add_script(app.page_api_source);
    if (!builder.initialization_script.empty()) add_script(builder.initialization_script);
    return content;
}

}  // namespace

std::string first_address(const std::string& url) {
    auto parsed = url::parse(url);
    return parsed ? url : own_page_address(url);
}

bool engine_outcome(WebKitWebView* view, const char* failing_uri, const GError* error) {
    if (is_load_failure(error)) return false;
    if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) {
        ask_to_open_elsewhere(view, failing_uri);
    }
    return true;
}

void set_shown_address(WindowCore& window, std::string address) {
    auto parsed = url::parse(address);
    std::shared_ptr<const url::Url> shared =
        parsed ? std::make_shared<const url::Url>(std::move(*parsed)) : nullptr;
    std::lock_guard lock(window.address_mutex);
    window.address = std::move(address);
    window.parsed_address = std::move(shared);
}

Result<Window> create_window_on_loop(AppCore& app, WindowBuilder builder) {
    if (builder.label.empty()) return std::unexpected(std::string("a window needs a label"));
    auto core = std::make_shared<WindowCore>();
    core->label = builder.label;
    core->app = app.weak_from_this();
    {
        std::lock_guard lock(app.windows_mutex);
        if (!app.windows.emplace(builder.label, core).second) {
            return std::unexpected("a window with the label `" + builder.label + "` already exists");
        }
    }

    WebKitWebContext* context = ensure_web_context(app);
    WebKitUserContentManager* content = make_content_manager(app, builder);
    auto* webview = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    core->gtk_window = window;
    core->webview = webview;
    keep_core(window, core);
    keep_core(webview, core);
    keep_core(content, core);
    connect_page_calls(*core, content);
    g_object_unref(content);  // the webview holds it

    gtk_window_set_title(window, std::string(window_system_title(builder.title)).c_str());
    gtk_window_set_default_size(window, static_cast<int>(builder.inner_size.width),
                                static_cast<int>(builder.inner_size.height));
    core->min_inner_size = builder.min_inner_size;
    core->reload_address = builder.reload_address;
    if (builder.min_inner_size) {
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(builder.min_inner_size->width);
        hints.min_height = static_cast<int>(builder.min_inner_size->height);
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_focus_on_map(window, builder.focused ? TRUE : FALSE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));

    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), core.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), core.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), core.get());
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), core.get());
    g_signal_connect(webview, "notify::uri", G_CALLBACK(on_uri_changed), core.get());
    g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), core.get());
    g_signal_connect(webview, "load-failed", G_CALLBACK(on_load_failed), core.get());
    g_signal_connect(webview, "web-process-terminated", G_CALLBACK(on_web_process_ended), core.get());
    g_signal_connect(webview, "create", G_CALLBACK(open_popup), nullptr);
    g_signal_connect(webview, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors),
                     core.get());

    std::string address = first_address(builder.url);
    webkit_web_view_load_uri(webview, address.c_str());
    gtk_widget_show_all(GTK_WIDGET(window));
    if (builder.focused) {
        gtk_window_present(window);
        gtk_widget_grab_focus(GTK_WIDGET(webview));
    }
    // A new window shows the application menu, when a page has set one.
    builtins::refresh_menu_bars(app);
    return Window(core);
}

}  // namespace kavro::framework::detail
