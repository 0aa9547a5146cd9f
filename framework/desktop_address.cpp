#include "framework/desktop_address.h"

#include <array>

#include "framework/uri_scheme.h"
#include "platform/text.h"
#include "platform/url/url.h"

namespace kavro::framework {

namespace {

constexpr std::array<std::string_view, 5> kept_schemes{"data", "javascript", "blob", "about", own_scheme};

}  // namespace

bool may_hand_to_desktop(std::string_view address) {
    const auto parsed = url::parse(address);
    if (!parsed) return false;
    // The special schemes (the web's own and "file") are the webview's business, never the desktop's.
    if (url::is_special_scheme(parsed->scheme)) return false;
    for (auto kept : kept_schemes) {
        if (parsed->scheme == kept) return false;
    }
    return true;
}

std::string shown_address(std::string_view address) {
    const std::string text = platform::decode_utf8_lossy(address);
    std::string shown;
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < text.size()) {
        if (count == longest_shown_address) {
            shown += "…";
            break;
        }
        const auto code_point = platform::next_code_point(text, pos);
        if (!code_point) break;  // not reached: the text was made valid above
        const char32_t c = *code_point;
        platform::append_utf8(shown, c < 0x20 || (c >= 0x7f && c < 0xa0) ? U'\uFFFD' : c);
        ++count;
    }
    return shown;
}

}  // namespace kavro::framework
