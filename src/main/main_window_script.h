// The initialization script of the main window's top frame.
#pragma once

#include <string>
#include <string_view>

namespace kavro::app {

// "window.__KV_PANEL_URL=" start address ";\n" "window.__KV_BOOT_LANG=" boot language ";\n", then the page
// bridge script unchanged.
std::string main_window_script(std::string_view start_address, std::string_view boot_language,
                               std::string_view bridge_script);

}  // namespace kavro::app
