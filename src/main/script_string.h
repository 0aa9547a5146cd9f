// Values put in front of a page script, written as double-quoted string literals.
#pragma once

#include <string>
#include <string_view>

namespace kavro::app {

// A double-quoted script string whose value is text: a backslash before '"' and '\', the escapes \t \r \n
// and \0, \u{hex} for other controls, format and separator characters (the space excepted), unassigned
// and private-use code points and combining marks; everything else unchanged. Invalid UTF-8 reads as
// U+FFFD.
std::string quoted_script_string(std::string_view text);

}  // namespace kavro::app
