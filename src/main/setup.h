// The setup hook: runs once when the event loop is ready, before any window exists.
#pragma once

#include <expected>
#include <string>

#include "framework/app_handle.h"
#include "framework/result.h"

namespace kavro::app {

// What start-up hands the hook.
struct SetupInput {
    std::string title;
    std::string start_address;  // the Start address, as typed when it came from the command line
};

// Why the hook stopped: a failure of the shell (the main window could not be created), or a fatal message
// that start-up prints once the event loop has ended.
struct SetupFailure {
    std::string text;
    bool fatal = false;
};

// Registers the download slots, runs the hand-off, opens the main window on the first address with the main
// window script, and attaches the offline page and the sign-out watcher.
std::expected<void, SetupFailure> start_setup(framework::AppHandle app, const SetupInput& input);

// The main window's first page: a web address as the URL parser writes it, else the program's own page.
// An address that begins with "http" but does not parse gives the fatal message "invalid start address".
std::expected<std::string, SetupFailure> main_window_first_page(const std::string& first_address);

}  // namespace kavro::app
