// Text written as string literals: JSON for peers, script strings for pages, debug literals for messages.
#pragma once

#include <string>
#include <string_view>

namespace kavro::platform {

// Appends text as a JSON string, as compact writers emit it: quotation mark, backslash and control characters
// escaped ("\u00xx" in lowercase hexadecimal where no short escape exists); everything else, "/" included,
// unchanged.
void append_json_string(std::string& out, std::string_view text);

// A double-quoted script string whose value is text: a backslash before '"' and '\', the escapes \t \r \n
// and \0, \u{hex} for other controls, format and separator characters (the space excepted), unassigned
// and private-use code points and combining marks; everything else unchanged. Invalid UTF-8 reads as
// U+FFFD.
std::string quoted_script_string(std::string_view text);

// A string as a debug literal in a message: quoted, with '"', '\', \n \r \t \0 escaped and other control
// bytes (and DEL) written as \u{hex}; every other byte unchanged.
std::string debug_quoted(std::string_view text);

}  // namespace kavro::platform
