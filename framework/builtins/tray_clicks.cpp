/*
 * Sees the tray host's click calls in a filter on the session bus and hands them to the handler
 * registered for the item's path. The filter runs on GDBus's thread, so it reads the watch list
 * under a mutex and passes each click to the event loop, where deliver_click looks the item up
 * again and calls the handler. Watching, changing and unwatching an item edit the same list under
 * the same mutex.
 */
#include "framework/builtins/tray_clicks.h"

#include <gio/gio.h>

#include <map>
#include <mutex>

#include "framework/app_handle.h"

namespace kavro::framework::builtins {

namespace {

struct Watched {
    bool menu_on_left_click = true;
    TrayClickHandler on_click;  // event-loop thread only
};

// The watched items of the run; the bus filter reads them from GDBus's own thread.
struct TrayClicks {
    std::mutex mutex;
    std::map<std::string, Watched, std::less<>> items;
    // Set once the filter is added, since a second filter could raise the same click twice.
    bool filtering = false;
};

struct Click {
    std::weak_ptr<TrayClicks> clicks;
    std::string path;
    std::string button;
    int x = 0;
    int y = 0;
};

gboolean deliver_click(gpointer data) {
    // Takes ownership first, so the click is freed on every return.
    std::unique_ptr<Click> click(static_cast<Click*>(data));
    auto clicks = click->clicks.lock();
    if (!clicks) return G_SOURCE_REMOVE;
    TrayClickHandler handler;
    {
        std::lock_guard lock(clicks->mutex);
        auto found = clicks->items.find(click->path);
        // The item may have been unwatched while the click waited in the queue; it is then
        // dropped.
        if (found == clicks->items.end()) return G_SOURCE_REMOVE;
        // Copied so that it runs with the mutex free: a handler that unwatches its own item would
        // otherwise lock the same mutex twice.
        handler = found->second.on_click;
    }
    if (handler) handler(click->button, click->x, click->y);
    return G_SOURCE_REMOVE;
}

// The filter owns the message it is given: returning it lets the call go on to the library, and
// returning null stops it there.
GDBusMessage* on_bus_message(GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                             gpointer data) {
    if (incoming == FALSE || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
        g_strcmp0(g_dbus_message_get_interface(message), "org.kde.StatusNotifierItem") != 0) {
        return message;
    }
    const char* member = g_dbus_message_get_member(message);
    const bool left = g_strcmp0(member, "Activate") == 0;
    if (!left && g_strcmp0(member, "SecondaryActivate") != 0) return message;
    auto clicks = static_cast<std::weak_ptr<TrayClicks>*>(data)->lock();
    const char* path = g_dbus_message_get_path(message);
    if (!clicks || path == nullptr) return message;
    bool menu_on_left_click = true;
    {
        std::lock_guard lock(clicks->mutex);
        auto found = clicks->items.find(std::string_view(path));
        if (found == clicks->items.end()) return message;
        menu_on_left_click = found->second.menu_on_left_click;
    }
    // The point stays 0, 0 when the call's body is missing or is not two ints.
    int x = 0;
    int y = 0;
    GVariant* body = g_dbus_message_get_body(message);
    if (body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(ii)")))
        g_variant_get(body, "(ii)", &x, &y);
    g_main_context_invoke(nullptr, deliver_click, new Click{clicks, path, left ? "left" : "middle", x, y});
    // The click has been queued by now, so the page hears of it whether or not the menu is shown
    // as well.
    if (!left || menu_on_left_click) return message;
    // Answered here: a host whose Activate succeeds shows no menu.
    GDBusMessage* reply = g_dbus_message_new_method_reply(message);
    g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(reply);
    g_object_unref(message);
    return nullptr;
}

// Managed state holds values it can move: the watch list itself stays put behind this.
struct TrayClicksState {
    std::shared_ptr<TrayClicks> clicks = std::make_shared<TrayClicks>();
};

std::shared_ptr<TrayClicks> clicks_of(const AppHandle& app) {
    app.manage(TrayClicksState{});
    return app.state<TrayClicksState>()->clicks;
}

}  // namespace

bool watch_tray_clicks(const PageCall& call, const std::string& path, TrayClickHandler on_click,
                       bool menu_on_left_click) {
    auto clicks = clicks_of(call.app);
    if (!clicks->filtering) {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // Nothing is stored and filtering stays false, so a later watch tries the bus again.
        if (bus == nullptr) return false;
        // The filter stays for the connection's life; it holds the watch list weakly.
        g_dbus_connection_add_filter(
            bus, on_bus_message, new std::weak_ptr<TrayClicks>(clicks),
            [](gpointer data) { delete static_cast<std::weak_ptr<TrayClicks>*>(data); });
        g_object_unref(bus);
        clicks->filtering = true;
    }
    std::lock_guard lock(clicks->mutex);
    // A second watch of the same path replaces the first one's handler and flag.
    clicks->items[path] = Watched{menu_on_left_click, std::move(on_click)};
    return true;
}

void set_menu_on_left_click(const PageCall& call, const std::string& path, bool menu_on_left_click) {
    auto clicks = clicks_of(call.app);
    std::lock_guard lock(clicks->mutex);
    auto found = clicks->items.find(path);
    if (found != clicks->items.end()) found->second.menu_on_left_click = menu_on_left_click;
}

// Takes the application rather than a page call, as an icon can also be released when its webview
// ends, with no call running.
void unwatch_tray_clicks(const std::shared_ptr<detail::AppCore>& app, const std::string& path) {
    auto state = AppHandle(app).state<TrayClicksState>();
    if (!state) return;
    auto& clicks = state->clicks;
    std::lock_guard lock(clicks->mutex);
    clicks->items.erase(path);
}

// Works byte by byte, as a bus path element may hold only ASCII letters, digits and underscores:
// my.app-tray-7 ends the path as my_app_tray_7, and a two-byte UTF-8 letter becomes two
// underscores.
std::string tray_item_path(std::string_view item_name) {
    std::string path = "/org/ayatana/NotificationItem/";
    for (char c : item_name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        path += plain ? c : '_';
    }
    return path;
}

}  // namespace kavro::framework::builtins
