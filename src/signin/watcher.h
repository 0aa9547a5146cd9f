// Noticing a sign-out made in another of the maker's programs.
#pragma once

#include <string>

#include "framework/window.h"

namespace kavro::signin {

// While shared sign-in is on: the focus handler on the main window and the watcher thread, each with its own
// handle of the window and copy of the Start address. Does nothing when shared sign-in is off.
void watch_signed_out_elsewhere(const framework::Window& main_window, const std::string& start_address);

}  // namespace kavro::signin
