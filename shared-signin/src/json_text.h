// JSON string literals as compact writers emit them.
#pragma once

#include <string>
#include <string_view>

namespace kavro::signin {

// Appends text as a JSON string: quotation mark, backslash and control characters escaped ("\u00xx" in
// lowercase hexadecimal where no short escape exists); everything else, "/" included, unchanged.
void append_json_string(std::string& out, std::string_view text);

}  // namespace kavro::signin
