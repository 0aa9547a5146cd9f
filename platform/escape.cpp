#include "platform/escape.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/script_escape_ranges.h"
#include "platform/text.h"

namespace kavro::platform {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// The escapes every literal form here shares.
const char* common_escape(char32_t c) {
    switch (c) {
        case U'"':
            return "\\\"";
        case U'\\':
            return "\\\\";
        case U'\t':
            return "\\t";
        case U'\r':
            return "\\r";
        case U'\n':
            return "\\n";
        default:
            return nullptr;
    }
}

// \u{hex}: lowercase, no leading zeros.
void append_code_point_escape(std::string& out, char32_t c) {
    char digits[8];
    std::size_t count = 0;
    do {
        digits[count++] = hex_digits[c & 0xF];
        c >>= 4;
    } while (c != 0);
    out += "\\u{";
    while (count > 0) out += digits[--count];
    out += '}';
}

bool written_as_code_point_escape(char32_t c) {
    const auto* end = std::end(script_escape_ranges);
    const auto* range =
        std::upper_bound(std::begin(script_escape_ranges), end, static_cast<std::uint32_t>(c),
                         [](std::uint32_t v, const CodePointRange& r) { return v < r.first; });
    return range != std::begin(script_escape_ranges) && c <= (range - 1)->last;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (const char* escape = common_escape(byte)) {
            out += escape;
        } else if (ch == '\b') {
            out += "\\b";
        } else if (ch == '\f') {
            out += "\\f";
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex_digits[byte >> 4];
            out += hex_digits[byte & 0xF];
        } else {
            out += ch;
        }
    }
    out += '"';
}

std::string quoted_script_string(std::string_view text) {
    const std::string decoded = decode_utf8_lossy(text);
    std::string out;
    out.reserve(decoded.size() + 2);
    out += '"';
    for (std::size_t at = 0; at < decoded.size();) {
        const char32_t c = *next_code_point(decoded, at);
        if (const char* escape = common_escape(c)) {
            out += escape;
        } else if (c == U'\0') {
            // "\0" before a digit would read as a legacy octal escape (or fail in strict code).
            out += (at < decoded.size() && decoded[at] >= '0' && decoded[at] <= '9') ? "\\u{0}" : "\\0";
        } else if (written_as_code_point_escape(c)) {
            append_code_point_escape(out, c);
        } else {
            append_utf8(out, c);
        }
    }
    out += '"';
    return out;
}

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (const char* escape = common_escape(byte)) {
            out += escape;
        } else if (byte == 0) {
            out += "\\0";
        } else if (byte < 0x20 || byte == 0x7f) {
            append_code_point_escape(out, byte);
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace kavro::platform
