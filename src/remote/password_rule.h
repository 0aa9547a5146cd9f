// Which passwords the engine is given.
#pragma once

#include <string_view>

namespace kavro::remote {

// At least 8 code points, at most 128 bytes of UTF-8, and no '"', '\'' or NUL anywhere.
bool follows_password_rule(std::string_view password);

}  // namespace kavro::remote
