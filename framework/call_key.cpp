/*
 * Makes the call key and builds both sides of its check: page_api_source passes the key to each
 * script, and has_call_prefix expects a posted text to start with what call_prefix builds. The key
 * is put between quotes unescaped, which works because make_call_key yields only hex digits.
 */
#include "framework/call_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kavro::framework {

std::string make_call_key() {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // May deliver fewer bytes than asked, so each round continues after those already filled.
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Without randomness there is no key that an iframe could not guess.
            (void)std::fputs("kavro: no random bytes for the page call key\n", stderr);
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string key;
    key.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        key += hex_digits[byte >> 4];
        key += hex_digits[byte & 0xf];
    }
    return key;
}

bool call_key_matches(std::string_view expected, std::string_view offered) {
    // An empty expected key matches nothing, not even an empty offer.
    if (expected.empty() || expected.size() != offered.size()) return false;
    unsigned difference = 0;
    // Runs to the end even after a mismatch, so the time does not tell where the texts differ.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(expected[i]) ^ static_cast<unsigned char>(offered[i]);
    }
    return difference == 0;
}

std::string call_prefix(std::string_view key) {
    std::string prefix = "{\"key\":\"";
    prefix.append(key).append("\",\"cmd\":");
    return prefix;
}

bool has_call_prefix(std::string_view key, std::string_view text) {
    const std::string expected = call_prefix(key);
    // The prefix is never empty, so an empty key has to be refused here.
    return !key.empty() && text.size() >= expected.size() &&
           call_key_matches(expected, text.substr(0, expected.size()));
}

std::string page_api_source(const std::vector<std::string_view>& scripts, std::string_view key) {
    std::string source;
    for (auto script : scripts) {
        // The newline keeps a line comment at the script's end from swallowing the call.
        source.append(script).append("\n(\"").append(key).append("\");\n");
    }
    return source;
}

}  // namespace kavro::framework
