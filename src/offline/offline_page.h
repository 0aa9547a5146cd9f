// The offline page the main window shows when a page of the platform cannot be reached.
#pragma once

#include <string>

#include "framework/window.h"

namespace kavro::offline {

// Attaches the offline page handler to the main window: a failed navigation shows the generated page, which
// retries the Start address. Best effort: a failure to attach is ignored.
void register_offline_page(const framework::Window& main_window, std::string title,
                           std::string start_address);

}  // namespace kavro::offline
