#include "platform/text.h"

#include <locale.h>
#include <wctype.h>
#include <clocale>
#include <cwctype>

namespace kavro::platform {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// Length of the valid sequence at pos, or 0 when the bytes there do not start one. On failure,
// maximal_subpart receives the length of the maximal subpart to replace (at least 1).
std::size_t valid_sequence_length(std::string_view text, std::size_t pos, std::size_t& maximal_subpart) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    maximal_subpart = 1;
    if (lead < 0x80) return 1;
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i <= needed; ++i) {
        if (pos + i >= text.size()) return 0;
        const unsigned char next = byte(pos + i);
        if (next < lower || next > upper) return 0;
        lower = 0x80;
        upper = 0xBF;
        maximal_subpart = i + 1;
    }
    return needed + 1;
}

char32_t decode_valid(std::string_view text, std::size_t pos, std::size_t length) {
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[i]));
    };
    switch (length) {
        case 1:
            return byte(pos);
        case 2:
            return ((byte(pos) & 0x1F) << 6) | (byte(pos + 1) & 0x3F);
        case 3:
            return ((byte(pos) & 0x0F) << 12) | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
        default:
            return ((byte(pos) & 0x07) << 18) | ((byte(pos + 1) & 0x3F) << 12) |
                   ((byte(pos + 2) & 0x3F) << 6) | (byte(pos + 3) & 0x3F);
    }
}

// The code point that ends at end (exclusive), when the bytes before end form a valid sequence.
std::optional<std::pair<char32_t, std::size_t>> previous_code_point(std::string_view text, std::size_t end) {
    for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
        const std::size_t start = end - length;
        const auto lead = static_cast<unsigned char>(text[start]);
        if ((lead & 0xC0) == 0x80) continue;
        std::size_t subpart = 0;
        if (valid_sequence_length(text, start, subpart) == length) {
            return std::pair{decode_valid(text, start, length), length};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t subpart = 0;
        const std::size_t length = valid_sequence_length(bytes, pos, subpart);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
    if (pos >= text.size()) return std::nullopt;
    std::size_t subpart = 0;
    const std::size_t length = valid_sequence_length(text, pos, subpart);
    if (length == 0) return std::nullopt;
    const char32_t c = decode_valid(text, pos, length);
    pos += length;
    return c;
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

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t subpart = 0;
        const std::size_t length = valid_sequence_length(bytes, pos, subpart);
        if (length == 0) {
            append_utf8(out, replacement_character);
            pos += subpart;
        } else {
            out.append(bytes.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        const auto c = next_code_point(text, next);
        if (!c || !is_white_space(*c)) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const auto previous = previous_code_point(text, end);
        if (!previous || !is_white_space(previous->first)) break;
        end -= previous->second;
    }
    return text.substr(begin, end - begin);
}

std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    for (const char ch : text) {
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string_view cut_code_points(std::string_view text, std::size_t max_code_points) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == max_code_points) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

std::size_t count_utf16_units(std::string_view text) {
    std::size_t units = 0;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

std::string unicode_lowercase(std::string_view text) {
    // The C.UTF-8 locale carries the full Unicode case tables and never changes behind our back.
    static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const std::string decoded = decode_utf8_lossy(text);
    std::string out;
    out.reserve(decoded.size());
    std::size_t pos = 0;
    while (pos < decoded.size()) {
        const char32_t c = *next_code_point(decoded, pos);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (c == 0x0130) {
            out += 'i';
            append_utf8(out, 0x0307);
        } else if (utf8_locale != static_cast<locale_t>(nullptr)) {
            append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8_locale)));
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

}  // namespace kavro::platform
