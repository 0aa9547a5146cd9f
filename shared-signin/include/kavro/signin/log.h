// The shared sign-in's log: "[kavro-signin] <message>\n" on standard error.
#pragma once

#include <string_view>

namespace kavro::signin {

// Writes the whole line with one write, so that lines of concurrent writers never interleave.
void signin_log(std::string_view message);

}  // namespace kavro::signin
