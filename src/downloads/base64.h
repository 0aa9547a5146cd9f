// Base64 text from the page, decoded as the download commands accept it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kavro::downloads {

inline constexpr std::string_view bad_base64_text = "bad base64";

// The standard alphabet; TAB, LF, CR and space are skipped; the first '=' ends the text, whatever follows;
// padding is never required and leftover bits are dropped. Any other byte before the first '=' fails with
// "bad base64". One pass, the output allocated once. A pure function, so the fuzz target can call it.
std::expected<std::string, std::string> decode_base64(std::string_view text);

}  // namespace kavro::downloads
