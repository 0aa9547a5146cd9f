// A stand-in status-notifier watcher for the tray tests: it owns org.kde.StatusNotifierWatcher on the session
// bus, says when it has the name ("ready") and each item that registers ("registered SENDER PATH"), and runs
// one order a line from standard input, answering with one line of GVariant text:
//   props SENDER PATH              the item's org.kde.StatusNotifierItem properties
//   layout SENDER PATH             the com.canonical.dbusmenu layout of the menu at PATH
//   click SENDER PATH ID           a "clicked" event for menu item ID
//   scroll SENDER PATH DELTA DIR   a scroll over the item (DIR "vertical" or "horizontal")
//   activate SENDER PATH X Y       a left click at X, Y (Activate); "secondary" for a middle click
#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char* watcher_xml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

GDBusConnection* bus = nullptr;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        say(std::string("registered ") + sender + " " + service);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                      gpointer) {
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    return g_variant_new_strv(nullptr, 0);
}

void answer(GVariant* reply, GError* error) {
    if (reply == nullptr) {
        say(std::string("error ") + (error != nullptr ? error->message : "?"));
        if (error != nullptr) g_error_free(error);
        return;
    }
    gchar* text = g_variant_print(reply, FALSE);
    say(std::string("reply ") + text);
    g_free(text);
    g_variant_unref(reply);
}

void call(const std::string& sender, const std::string& path, const char* interface, const char* method,
          GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, sender.c_str(), path.c_str(), interface, method, parameters, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    answer(reply, error);
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer) {
    gchar* raw = nullptr;
    if (g_io_channel_read_line(channel, &raw, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        exit(0);
    }
    std::istringstream line(raw);
    g_free(raw);
    std::string order, sender, path;
    line >> order >> sender >> path;
    if (order == "props") {
        call(sender, path, "org.freedesktop.DBus.Properties", "GetAll",
             g_variant_new("(s)", "org.kde.StatusNotifierItem"));
    } else if (order == "layout") {
        call(sender, path, "com.canonical.dbusmenu", "GetLayout",
             g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    } else if (order == "click") {
        int id = 0;
        line >> id;
        call(sender, path, "com.canonical.dbusmenu", "Event",
             g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    } else if (order == "scroll") {
        int delta = 0;
        std::string direction;
        line >> delta >> direction;
        call(sender, path, "org.kde.StatusNotifierItem", "Scroll",
             g_variant_new("(is)", delta, direction.c_str()));
    } else if (order == "activate" || order == "secondary") {
        int x = 0;
        int y = 0;
        line >> x >> y;
        call(sender, path, "org.kde.StatusNotifierItem",
             order == "activate" ? "Activate" : "SecondaryActivate", g_variant_new("(ii)", x, y));
    } else {
        say("error unknown order");
    }
    return TRUE;
}

}  // namespace

int main() {
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
    static const GDBusInterfaceVTable vtable{on_method, on_property, nullptr, {}};
    g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, nullptr,
                                      nullptr, nullptr);
    g_bus_own_name_on_connection(
        bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer) { say("ready"); },
        [](GDBusConnection*, const gchar*, gpointer) {
            say("error name lost");
            exit(1);
        },
        nullptr, nullptr);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, nullptr);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
