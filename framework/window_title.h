// Titles on their way to the window system. Plain text in and out: no display needed.
#pragma once

#include <cstddef>
#include <string_view>

namespace kavro::framework {

// More than any title bar shows. A title of some million characters is more than the X server takes in one
// request, and its refusal ends the whole program.
inline constexpr std::size_t longest_window_title = 1024;

// The title's first longest_window_title code points, cut on a character boundary.
std::string_view window_system_title(std::string_view title);

}  // namespace kavro::framework
