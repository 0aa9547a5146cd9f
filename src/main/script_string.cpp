#include "src/main/script_string.h"

#include <algorithm>
#include <cstdint>

#include "src/main/script_escape_ranges.h"

namespace kavro::app {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

// Decodes one code point at text[at], advancing at; an invalid or truncated sequence gives U+FFFD and
// skips its longest valid prefix (at least one byte), as lossy UTF-8 decoding does.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++at;
        return replacement_character;
    }
    std::size_t i = at + 1;
    for (std::size_t n = 1; n < length; ++n, ++i) {
        const std::uint8_t lo = n == 1 ? low : 0x80, hi = n == 1 ? high : 0xBF;
        if (i >= text.size() || byte(i) < lo || byte(i) > hi) {
            at = i;
            return replacement_character;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    at = i;
    return value;
}

bool written_as_code_point_escape(char32_t c) {
    const auto* end = std::end(script_escape_ranges);
    const auto* range =
        std::upper_bound(std::begin(script_escape_ranges), end, static_cast<std::uint32_t>(c),
                         [](std::uint32_t v, const CodePointRange& r) { return v < r.first; });
    return range != std::begin(script_escape_ranges) && c <= (range - 1)->last;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// \u{hex}: lowercase, no leading zeros.
void append_code_point_escape(std::string& out, char32_t c) {
    char digits[8];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[c & 0xF];
        c >>= 4;
    } while (c != 0);
    out += "\\u{";
    while (count > 0) out += digits[--count];
    out += '}';
}

}  // namespace

std::string quoted_script_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = next_code_point(text, at);
        switch (c) {
            case U'"':
                out += "\\\"";
                continue;
            case U'\\':
                out += "\\\\";
                continue;
            case U'\t':
                out += "\\t";
                continue;
            case U'\r':
                out += "\\r";
                continue;
            case U'\n':
                out += "\\n";
                continue;
            case U'\0':
                // "\0" before a digit would read as a legacy octal escape (or fail in strict code).
                out += (at < text.size() && text[at] >= '0' && text[at] <= '9') ? "\\u{0}" : "\\0";
                continue;
            default:
                break;
        }
        if (written_as_code_point_escape(c)) {
            append_code_point_escape(out, c);
        } else {
            append_utf8(out, c);
        }
    }
    out += '"';
    return out;
}

}  // namespace kavro::app
