#include "src/main/script_string.h"

#include <algorithm>
#include <cstdint>

#include "platform/text.h"
#include "src/main/script_escape_ranges.h"

namespace kavro::app {
namespace {

bool written_as_code_point_escape(char32_t c) {
    const auto* end = std::end(script_escape_ranges);
    const auto* range =
        std::upper_bound(std::begin(script_escape_ranges), end, static_cast<std::uint32_t>(c),
                         [](std::uint32_t v, const CodePointRange& r) { return v < r.first; });
    return range != std::begin(script_escape_ranges) && c <= (range - 1)->last;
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
    const std::string decoded = platform::decode_utf8_lossy(text);
    std::string out;
    out.reserve(decoded.size() + 2);
    out += '"';
    for (std::size_t at = 0; at < decoded.size();) {
        const char32_t c = *platform::next_code_point(decoded, at);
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
                out += (at < decoded.size() && decoded[at] >= '0' && decoded[at] <= '9') ? "\\u{0}" : "\\0";
                continue;
            default:
                break;
        }
        if (written_as_code_point_escape(c)) {
            append_code_point_escape(out, c);
        } else {
            platform::append_utf8(out, c);
        }
    }
    out += '"';
    return out;
}

}  // namespace kavro::app
