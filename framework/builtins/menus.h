// Menus that pages make through plugin:menu: the model the page edits, and the GTK menus built from it where
// a menu is shown (pop-ups, window menu bars, tray icons). Shown menu bars are rebuilt after every change, so
// the model is the only state. Event-loop thread only.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/builtins/resources.h"
#include "framework/detail/core.h"

namespace kavro::framework::builtins {

enum class MenuKind { menu, submenu, item, check, separator };

struct MenuNode {
    MenuKind kind = MenuKind::item;
    ResourceId rid = 0;
    std::string id;  // what activations carry: the page's own id, or the rid written out
    std::string text;
    std::optional<std::string> accelerator;
    std::shared_ptr<ImageResource> icon;
    bool enabled = true;
    bool checked = false;
    std::string role;  // "windows" or "help" for the submenus marked so
    std::vector<std::shared_ptr<MenuNode>> items;
    std::weak_ptr<MenuNode> parent;
    std::weak_ptr<detail::WindowCore> owner;  // the webview that made it, which activations reach
    std::weak_ptr<detail::AppCore> app;
};

// The event an activated item raises to the page that made it, with {"id", "rid"}.
inline constexpr std::string_view menu_event = "kavro://menu";

// A new GTK menu showing `menu`'s items; floating, owned by whoever attaches it.
GtkWidget* build_gtk_menu(const MenuNode& menu);

// Rebuilds, once the loop is idle, the menu bar of every window of the run: its own window menu, else the
// application menu. Many changes in a row (a page's menus freed together) rebuild once.
void refresh_menu_bars(detail::AppCore& app);

// Builds again the menus of the tray icons that show one.
void refresh_tray_menus(detail::AppCore& app);

// The menus set as the application's and as windows' menu bars.
struct MenuBars {
    std::shared_ptr<MenuNode> app_menu;
    std::map<std::string, std::shared_ptr<MenuNode>, std::less<>> window_menus;  // by window label
    bool refresh_pending = false;
};

}  // namespace kavro::framework::builtins
