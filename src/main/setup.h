// The setup hook: runs once when the event loop is ready, before any window exists.
#pragma once

#include <string>

#include "framework/app_handle.h"
#include "framework/result.h"

namespace kavro::app {

// What start-up hands the hook.
struct SetupInput {
    std::string title;
    std::string start_address;  // the Start address, as typed when it came from the command line
};

// Registers the download slots, opens the main window on the first address with the main window script.
// Fails only when the main window cannot be created.
framework::Status start_setup(framework::AppHandle app, SetupInput input);

// The main window's first page: a web address as the URL parser writes it, else the program's own page.
// An address that begins with "http" but does not parse stops the program.
std::string main_window_first_page(const std::string& first_address);

}  // namespace kavro::app
