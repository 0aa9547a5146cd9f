// The offline page the main window shows when a page of the platform cannot be reached.
#pragma once

#include <string>

#include "framework/window.h"

namespace kavro::offline {

// The status of a navigation that was replaced by another one or stopped: nothing is shown for it.
inline constexpr int cancelled_navigation_status = 14;

// What the handler does with one failed navigation of the main window: shows the offline page for it, or
// nothing for a cancelled one. The engine's own error page never shows.
bool offline_page_handler(framework::Window& window, const framework::NavigationFailure& failure,
                          const std::string& title, const std::string& start_address);

// Attaches the offline page handler to the main window: a failed navigation shows the generated page, which
// retries the Start address. Best effort: a failure to attach is ignored.
void register_offline_page(const framework::Window& main_window, std::string title,
                           std::string start_address);

}  // namespace kavro::offline
