/*
 * Filters the last path component one code point at a time, so neither dropping nor cutting splits
 * a character.
 */
#include "framework/download_name.h"

#include "platform/text.h"

namespace kavro::framework {

std::string plain_file_name(std::string_view suggested) {
    const std::string text = platform::decode_utf8_lossy(suggested);
    std::string_view last = text;
    if (auto slash = last.find_last_of("/\\"); slash != std::string_view::npos) last = last.substr(slash + 1);
    std::string name;
    std::size_t pos = 0;
    while (pos < last.size()) {
        const std::size_t begin = pos;
        auto code_point = platform::next_code_point(last, pos);
        if (!code_point) {
            ++pos;  // not reached: the text was made valid above
            continue;
        }
        const char32_t c = *code_point;
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) continue;
        // Applies only until a first character is kept: "..a.b" becomes "a.b".
        if (name.empty() && (c == '.' || platform::is_white_space(c))) continue;
        // Stops rather than skips, so no later, shorter character follows a gap: at 254 bytes, a
        // two-byte character ends the name.
        if (name.size() + (pos - begin) > longest_file_name) break;
        name.append(last.substr(begin, pos - begin));
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    // Reached empty when, for example, the suggestion ends in a slash.
    return name.empty() ? std::string("download") : name;
}

}  // namespace kavro::framework
