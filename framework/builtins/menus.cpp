/*
 * Builds GTK menus from a tree of MenuNode objects and sends item activations back to the page
 * that owns the node. Items, submenus and shells are made by functions that call each other down
 * the tree, for window menu bars as well as for menus built alone. A change to a bar goes through
 * refresh_menu_bars, which queues one idle callback; that callback goes through the windows and
 * replaces or removes their bars. Widgets hold no lasting state: a tick made by the user is
 * written to the node, so the next build shows it.
 */
#include "framework/builtins/menus.h"

#include "framework/app_handle.h"
#include "framework/builtins/accelerators.h"
#include "framework/builtins/images.h"

namespace kavro::framework::builtins {

namespace {

// Menu icons are shown at this size, whatever the image's.
constexpr int icon_size = 16;

// User data of an item's handler. The pointer is weak so that a menu still on screen does not keep
// alive a node that the model has dropped.
struct Activation {
    std::weak_ptr<MenuNode> node;
};

void delete_activation(gpointer data, GClosure*) {
    delete static_cast<Activation*>(data);
}

void on_activate(GtkMenuItem* item, gpointer data) {
    auto node = static_cast<Activation*>(data)->node.lock();
    if (!node) return;
    // GTK's own handler for this signal runs first and has already flipped the tick, so the value
    // read is the new one. It is stored before the owner is looked up, and so is kept even when
    // the owner is gone.
    if (node->kind == MenuKind::check) {
        node->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) != FALSE;
    }
    auto owner = node->owner.lock();
    if (!owner) return;
    const nlohmann::json payload{{"id", node->id}, {"rid", node->rid}};
    // The id may be the page's own text: invalid UTF-8 in it is replaced here, where dump's
    // default would throw through GTK's C code.
    detail::deliver_event(*owner, menu_event,
                          payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
}

// The item's text, with the accelerator and the icon beside it.
void fill_item(GtkWidget* item, const MenuNode& node, GtkAccelGroup* accel_group) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    if (node.icon) {
        GdkPixbuf* pixbuf = pixbuf_of_image(*node.icon);
        if (pixbuf != nullptr) {
            GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, icon_size, icon_size, GDK_INTERP_BILINEAR);
            g_object_unref(pixbuf);
            if (scaled != nullptr) {
                gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(scaled), FALSE, FALSE, 0);
                g_object_unref(scaled);
            }
        }
    }
    // A plain label: an underscore in the page's text is shown, not taken as a mnemonic.
    GtkWidget* label = gtk_accel_label_new(node.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    // A text that does not parse leaves the item without a shortcut. One that parses is drawn
    // beside the text, but its key is bound only when there is a group.
    if (node.accelerator) {
        if (auto accel = parse_accelerator(*node.accelerator)) {
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), accel->key, accel->modifiers);
            if (accel_group != nullptr) {
                gtk_widget_add_accelerator(item, "activate", accel_group, accel->key, accel->modifiers,
                                           GTK_ACCEL_VISIBLE);
            }
        }
    }
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
}

// Declared early because of the recursion: build_item calls build_menu for a submenu, which
// reaches build_item again through fill_shell.
GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, GtkAccelGroup* accel_group);

void fill_shell(GtkMenuShell* shell, const MenuNode& menu, GtkAccelGroup* accel_group) {
    for (const auto& child : menu.items) gtk_menu_shell_append(shell, build_item(child, accel_group));
}

GtkWidget* build_menu(const MenuNode& menu, GtkAccelGroup* accel_group) {
    GtkWidget* shell = gtk_menu_new();
    if (accel_group != nullptr) gtk_menu_set_accel_group(GTK_MENU(shell), accel_group);
    fill_shell(GTK_MENU_SHELL(shell), menu, accel_group);
    return shell;
}

GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, GtkAccelGroup* accel_group) {
    if (node->kind == MenuKind::separator) {
        GtkWidget* separator = gtk_separator_menu_item_new();
        gtk_widget_show(separator);
        return separator;
    }
    GtkWidget* item = node->kind == MenuKind::check ? gtk_check_menu_item_new() : gtk_menu_item_new();
    fill_item(item, *node, accel_group);
    // Set before the handler is connected: setting it activates the item.
    if (node->kind == MenuKind::check) {
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked ? TRUE : FALSE);
    }
    gtk_widget_set_sensitive(item, node->enabled ? TRUE : FALSE);
    // These open a submenu and get no handler, so opening one raises no event. The group is passed
    // down, so shortcuts deep in the tree are bound too.
    if (node->kind == MenuKind::submenu || node->kind == MenuKind::menu) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(*node, accel_group));
    } else {
        g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Activation{node},
                              delete_activation, GConnectFlags{});
    }
    gtk_widget_show_all(item);
    return item;
}

constexpr const char* bar_key = "kavro-menu-bar";

// The box that holds the window's menu bar above its webview; made the first time a bar is shown.
GtkBox* bar_box(detail::WindowCore& window) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window.gtk_window));
    if (child != nullptr && GTK_IS_BOX(child)) return GTK_BOX(child);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (child != nullptr) {
        // Removing the child drops the window's reference, which may be the last; this one keeps
        // the widget alive until the box holds its own.
        g_object_ref(child);
        gtk_container_remove(GTK_CONTAINER(window.gtk_window), child);
        gtk_box_pack_end(GTK_BOX(box), child, TRUE, TRUE, 0);
        g_object_unref(child);
    }
    gtk_container_add(GTK_CONTAINER(window.gtk_window), box);
    gtk_widget_show(box);
    return GTK_BOX(box);
}

void remove_bar(detail::WindowCore& window) {
    auto* bar = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window.gtk_window), bar_key));
    if (bar == nullptr) return;
    g_object_set_data(G_OBJECT(window.gtk_window), bar_key, nullptr);
    // The bar holds a reference to the group, so the group is read and detached before the bar is
    // destroyed.
    auto* group = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(bar), "kavro-accel-group"));
    if (group != nullptr) gtk_window_remove_accel_group(window.gtk_window, group);
    gtk_widget_destroy(bar);
}

// Shows the children of the menu as top-level entries; the menu's own text is not drawn. The old
// bar goes first, so its shortcuts do not stay bound beside the new ones.
void show_bar(detail::WindowCore& window, const MenuNode& menu) {
    remove_bar(window);
    GtkBox* box = bar_box(window);
    GtkAccelGroup* group = gtk_accel_group_new();
    gtk_window_add_accel_group(window.gtk_window, group);
    GtkWidget* bar = gtk_menu_bar_new();
    g_object_set_data_full(G_OBJECT(bar), "kavro-accel-group", group, g_object_unref);
    fill_shell(GTK_MENU_SHELL(bar), menu, group);
    gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(box, bar, 0);
    gtk_widget_show_all(bar);
    g_object_set_data(G_OBJECT(window.gtk_window), bar_key, bar);
}

void rebuild_menu_bars(detail::AppCore& app) {
    auto bars = AppHandle(app.shared_from_this()).state<MenuBars>();
    if (!bars) return;
    // Cleared before the work, so a change made during the rebuild can queue another pass.
    bars->refresh_pending = false;
    std::vector<std::shared_ptr<detail::WindowCore>> windows;
    {
        std::lock_guard lock(app.windows_mutex);
        // Copied under the lock and used after it, so the bars are built without holding the
        // mutex; the shared pointers keep the windows alive meanwhile.
        for (const auto& [label, window] : app.windows) windows.push_back(window);
    }
    for (const auto& window : windows) {
        if (window->gtk_window == nullptr || gtk_widget_in_destruction(GTK_WIDGET(window->gtk_window)))
            continue;
        auto own = bars->window_menus.find(window->label);
        // An entry for the window wins even when its pointer is null: with a null entry for
        // "main", that window shows no bar, while windows without an entry show the application
        // menu.
        const auto& menu = own != bars->window_menus.end() ? own->second : bars->app_menu;
        if (menu) {
            show_bar(*window, *menu);
        } else {
            remove_bar(*window);
        }
    }
    refresh_tray_menus(app);
}

}  // namespace

GtkWidget* build_gtk_menu(const MenuNode& menu) {
    return build_menu(menu, nullptr);
}

void refresh_menu_bars(detail::AppCore& app) {
    const AppHandle handle(app.shared_from_this());
    handle.manage(MenuBars{});
    auto bars = handle.state<MenuBars>();
    // Set until the callback runs: of three calls made before the loop is idle, the first queues
    // the callback and the other two return here.
    if (bars->refresh_pending) return;
    bars->refresh_pending = true;
    // Weak, so a queued callback does not keep the application alive. GLib calls the destroy
    // function when the source is removed, whether or not the callback ran, and that frees this
    // pointer.
    auto* weak = new std::weak_ptr<detail::AppCore>(app.shared_from_this());
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            if (auto core = static_cast<std::weak_ptr<detail::AppCore>*>(data)->lock())
                rebuild_menu_bars(*core);
            return G_SOURCE_REMOVE;
        },
        weak, [](gpointer data) { delete static_cast<std::weak_ptr<detail::AppCore>*>(data); });
}

}  // namespace kavro::framework::builtins
