// UTF-8 text helpers: validation, lossy decoding, Unicode white space, code points, case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavro::platform {

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

bool is_valid_utf8(std::string_view bytes);

// Decodes UTF-8, replacing each maximal invalid subpart by U+FFFD (as WHATWG's decoder does).
std::string decode_utf8_lossy(std::string_view bytes);

// Removes White_Space code points from both ends. Bytes that are not valid UTF-8 are never trimmed.
std::string_view trim_white_space(std::string_view text);

// Code points of valid UTF-8 text; an invalid byte counts as one.
std::size_t count_code_points(std::string_view text);

// The first max_code_points code points of valid UTF-8 text.
std::string_view cut_code_points(std::string_view text, std::size_t max_code_points);

// Number of UTF-16 code units the valid UTF-8 text would take.
std::size_t count_utf16_units(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);

// Decodes one code point at text[pos] when it starts a valid sequence; advances pos past it.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

// Only A-Z change.
std::string ascii_lowercase(std::string_view text);

// Unicode lower-case mapping: the simple (one-to-one) mapping of the C library's UTF-8 tables, plus the one
// unconditional one-to-many mapping (U+0130 to "i" U+0307). Input is decoded lossily first.
std::string unicode_lowercase(std::string_view text);

}  // namespace kavro::platform
