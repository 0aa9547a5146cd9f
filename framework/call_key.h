// The per-launch key that only the top-frame page API script holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavro::framework {

// 32 random bytes from the kernel as 64 lowercase hex digits.
std::string make_call_key();

// Constant-time comparison, so the key cannot be guessed byte by byte.
bool call_key_matches(std::string_view expected, std::string_view offered);

// How the page API begins every call's text: `{"key":"KEY","cmd":`. The native side checks it before it reads
// anything else of a posted text.
std::string call_prefix(std::string_view key);

// Whether `text` begins with the call prefix of `key`, compared in constant time.
bool has_call_prefix(std::string_view key, std::string_view text);

// The page API scripts as one script: each is a function expression that is called with the key.
std::string page_api_source(const std::vector<std::string_view>& scripts, std::string_view key);

}  // namespace kavro::framework
