// Whether a calling window shows the program's own panel: the main window on https at the platform's host.
#pragma once

#include <string_view>

#include "framework/result.h"
#include "framework/window.h"
#include "platform/url/url.h"

namespace kavro::app {

// The test on its two inputs: the window's label and its webview's current address (or why it has none).
// Always compares with the built-in start address, whatever start address the command line gave.
bool is_own_page_address(std::string_view label, const framework::Result<url::Url>& current_address);

// Reads the window's current address at the moment of the call; works on any thread.
bool is_own_page(const framework::Window& window);

}  // namespace kavro::app
