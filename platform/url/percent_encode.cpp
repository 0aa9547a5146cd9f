// The percent-encode sets, percent-encoding and percent-decoding.
#include "platform/url/internal.h"

namespace kavro::url::detail {
namespace {

// Not the root of the other sets: it has the backtick, which the query set lacks, but not '#'.
bool in_fragment_extra(unsigned char b) {
    return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
}
bool in_query_extra(unsigned char b) {
    return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
}
// The path, userinfo and component sets each extend the one before, so a byte added to the query
// set reaches all of them.
bool in_path_extra(unsigned char b) {
    return in_query_extra(b) || b == '?' || b == '`' || b == '{' || b == '}';
}
bool in_userinfo_extra(unsigned char b) {
    return in_path_extra(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' ||
           (b >= '[' && b <= '^') || b == '|';
}
bool in_component_extra(unsigned char b) {
    // The range '$' to '&' takes in '%', so this set encodes existing escapes again; under the
    // other sets "%41" passes through unchanged.
    return in_userinfo_extra(b) || (b >= '$' && b <= '&') || b == '+' || b == ',';
}

// Callers must check for a hex digit first.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

bool in_encode_set(unsigned char b, EncodeSet set) {
    // Common to all sets: controls, DEL and every byte of a non-ASCII character. The unsigned
    // parameter keeps bytes from 0x80 up on the high side.
    if (b < 0x20 || b > 0x7E) return true;
    switch (set) {
        case EncodeSet::c0_control:
            return false;
        case EncodeSet::fragment:
            return in_fragment_extra(b);
        case EncodeSet::query:
            return in_query_extra(b);
        case EncodeSet::special_query:
            return in_query_extra(b) || b == '\'';
        case EncodeSet::path:
            return in_path_extra(b);
        case EncodeSet::userinfo:
            return in_userinfo_extra(b);
        case EncodeSet::component:
            return in_component_extra(b);
    }
    return true;
}

void percent_encode_append(std::string& out, char byte, EncodeSet set) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(byte);
    if (!in_encode_set(b, set)) {
        out.push_back(byte);
        return;
    }
    out.push_back('%');
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 0xF]);
}

// Working bytewise gives a multibyte character one escape per byte: C3 A9 becomes "%C3%A9".
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
    for (char byte : bytes) percent_encode_append(out, byte, set);
}

std::string percent_decode(std::string_view bytes) {
    std::string out;
    // Decoding never lengthens the text, so one reservation is enough.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // An incomplete or malformed escape such as "%4" or "%zz" is copied as it stands, not
        // treated as an error.
        if (bytes[i] == '%' && i + 2 < bytes.size() && is_ascii_hex_digit(bytes[i + 1]) &&
            is_ascii_hex_digit(bytes[i + 2])) {
            out.push_back(static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2])));
            // Steps over both digits, so decoded output is not decoded again: "%2541" gives "%41".
            i += 2;
        } else {
            out.push_back(bytes[i]);
        }
    }
    return out;
}

}  // namespace kavro::url::detail
