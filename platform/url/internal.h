// Building blocks of the URL parser, shared by its source files and by the URL-pattern compiler, which
// canonicalises pattern literals the way the parser writes URLs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavro::url::detail {

// The Standard's percent-encode sets. Each one contains every byte of a non-ASCII code point, so encoding a
// valid UTF-8 string byte by byte is the same as encoding it code point by code point.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component };

bool in_encode_set(unsigned char byte, EncodeSet set);
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set);
void percent_encode_append(std::string& out, char byte, EncodeSet set);
std::string percent_decode(std::string_view bytes);

// Replaces every ill-formed UTF-8 sequence by U+FFFD, as the Standard's "UTF-8 decode without BOM" does.
inline bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The forbidden host code points; a domain also forbids C0 controls, "%" and DEL.
inline bool is_forbidden_host_code_point(char c) {
    switch (c) {
        case '\0':
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}
inline bool is_forbidden_domain_code_point(char c) {
    const auto b = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

inline bool is_ascii_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_ascii_digit(int c) {
    return c >= '0' && c <= '9';
}
inline bool is_ascii_hex_digit(int c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Host parsing; the result is the serialized host.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

using Ipv6Address = std::array<std::uint16_t, 8>;
std::optional<Ipv6Address> parse_ipv6(std::string_view input);
std::string serialize_ipv6(const Ipv6Address& address);  // with the enclosing brackets

bool ends_in_a_number(std::string_view domain);
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// The Standard's "domain to ASCII" with beStrict false; nullopt is failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace kavro::url::detail
