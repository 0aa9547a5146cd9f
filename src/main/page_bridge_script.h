// The page bridge script that every window of the program carries after its own values.
#pragma once

#include <string_view>

namespace kavro::app {

// The bridge (speech messages, scope guard, catalogue installs) comes with its own change; until then the
// windows carry this placeholder, which defines nothing.
inline constexpr std::string_view page_bridge_script = "";

}  // namespace kavro::app
