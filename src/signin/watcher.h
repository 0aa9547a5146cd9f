// Noticing a sign-out made in another of the maker's programs.
#pragma once

#include <string>

#include "framework/window.h"

namespace kavro::signin {

// While shared sign-in is on: the focus handler on the main window and the watcher thread, each with its own
// handle of the window and copy of the Start address. Does nothing when shared sign-in is off. False when the
// watcher thread could not be started.
[[nodiscard]] bool watch_signed_out_elsewhere(const framework::Window& main_window,
                                              const std::string& start_address);

// One check: a marker newer than the last one seen clears the window's browsing data and loads the Start
// address. True while the window is there and the watcher should go on: false when the window has gone, or
// when that load failed.
bool signed_out_elsewhere_check(const framework::Window& window, const std::string& start_address);

// The same check each time the window gains the input focus, on the event-loop thread.
void check_on_focus(const framework::Window& window, const std::string& start_address);

// The watcher thread's body: a check every 1.5 seconds until one answers false.
void signin_watch_loop(framework::Window window, const std::string& start_address);

}  // namespace kavro::signin
