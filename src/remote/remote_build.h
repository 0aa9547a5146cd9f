// Whether this program was built for the platform's remote-desktop panel.
#pragma once

#include <string_view>

namespace kavro::remote {

// The answer of every engine command in any other build.
inline constexpr std::string_view not_remote_desktop_text = "not the remote-desktop app";

// True when the built-in start address holds "app/remote-desktop". A fact of the build settings: an address
// given on the command line never changes it.
bool is_remote_desktop_build();

}  // namespace kavro::remote
