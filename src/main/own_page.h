// Whether a calling window shows the program's own panel: the main window on https at the platform's host.
#pragma once

#include <string_view>

#include "framework/page_call.h"
#include "platform/url/url.h"

namespace kavro::app {

// The test on its two inputs: the window's label and the address of the document it showed (null when it
// has none). Always compares with the built-in start address, whatever start address the command line gave.
bool is_own_page_address(std::string_view label, const url::Url* current_address);

// The test on the caller the gate admitted, as it was at the moment of the call; works on any thread.
bool is_own_page(const framework::PageCall& call);

}  // namespace kavro::app
