// Clicks on tray icons. The status-notifier library answers no left click (Activate) and keeps middle clicks
// (SecondaryActivate) for a menu item; the host's calls are seen on the session bus before it, raised to the
// page, and a left click is answered here when the page takes left clicks itself, so the host shows no menu.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/page_call.h"

namespace kavro::framework::builtins {

// What a click on the item reaches: the button ("left" or "middle") and the point the host gives. Event-loop
// thread.
using TrayClickHandler = std::function<void(std::string_view button, int x, int y)>;

// Watches the item at `path` on the session bus; false when there is no session bus.
bool watch_tray_clicks(const PageCall& call, const std::string& path, TrayClickHandler on_click,
                       bool menu_on_left_click);
void set_menu_on_left_click(const PageCall& call, const std::string& path, bool menu_on_left_click);
void unwatch_tray_clicks(const std::shared_ptr<detail::AppCore>& app, const std::string& path);

// The bus path the library gives the item named `item_name`.
std::string tray_item_path(std::string_view item_name);

}  // namespace kavro::framework::builtins
