// The initialization script of further windows' top frames.
#pragma once

#include <string>
#include <string_view>

namespace kavro::window {

// "window.__KV_PANEL_URL=" the panel address as a quoted script string ";\n", then the page bridge script
// unchanged. Unlike the main window's script it sets no boot language.
std::string further_window_script(std::string_view panel_address, std::string_view bridge_script);

}  // namespace kavro::window
