// Stopping the program on a failure it cannot go on from.
#pragma once

#include <string_view>

namespace kavro::platform {

inline constexpr int fatal_exit_code = 101;

// Writes the message and a line feed to standard error and ends the process with exit code 101.
[[noreturn]] void fatal(std::string_view message);

}  // namespace kavro::platform
