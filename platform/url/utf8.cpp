// Lossy UTF-8 decoding as the URL parser needs it.
#include "platform/url/internal.h"

namespace kavro::url::detail {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at text[i], or 0 when it is ill-formed (Unicode table 3-7).
std::size_t well_formed_length(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) -> unsigned {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0x100u;
    };
    const unsigned b0 = at(i);
    const auto cont = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(at(i + 1), 0x80, 0xBF) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
        return cont(at(i + 1), lo, hi) && cont(at(i + 2), 0x80, 0xBF) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return cont(at(i + 1), lo, hi) && cont(at(i + 2), 0x80, 0xBF) && cont(at(i + 3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// Bytes an ill-formed sequence starting at text[i] spans: its maximal valid prefix, at least one byte, so
// that each maximal subpart becomes one U+FFFD as the WHATWG decoder does.
std::size_t ill_formed_length(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t need = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    std::size_t n = 1;
    while (n <= need && i + n < text.size()) {
        const auto b = static_cast<unsigned char>(text[i + n]);
        if (b < lo || b > hi) break;
        lo = 0x80;
        hi = 0xBF;
        ++n;
    }
    return n;
}

std::size_t valid_prefix_length(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = well_formed_length(text, i);
        if (n == 0) break;
        i += n;
    }
    return i;
}

}  // namespace

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool is_valid_utf8(std::string_view text) {
    return valid_prefix_length(text) == text.size();
}

std::string utf8_lossy(std::string_view text) {
    std::size_t i = valid_prefix_length(text);
    if (i == text.size()) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    out.append(text.substr(0, i));
    while (i < text.size()) {
        const std::size_t n = well_formed_length(text, i);
        if (n != 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out.append(replacement);
            i += ill_formed_length(text, i);
        }
    }
    return out;
}

}  // namespace kavro::url::detail
