// The page bridge script that every window of the program carries after its own values.
#pragma once

#include <string_view>

namespace kavro::bridge {

// The bridge (speech messages, scope guard, catalogue installs), run in the top frame before the page's own
// scripts.
std::string_view page_bridge_script();

}  // namespace kavro::bridge
