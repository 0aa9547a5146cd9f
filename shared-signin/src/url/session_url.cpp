#include "kavro/signin/url/session_url.h"

#include "kavro/build_config.h"
#include "platform/text.h"

namespace kavro::signin {

std::string percent_encode_component(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                           ch == '-' || ch == '.' || ch == '_' || ch == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

std::string session_url(std::string_view ticket, std::string_view next_path) {
    std::string out(build::web_origin);
    out += "/api/sso/session?ticket=";
    out += percent_encode_component(ticket);
    out += "&next=";
    out += percent_encode_component(next_path);
    return out;
}

std::string normalize_next_path(std::string_view address) {
    std::string_view text = platform::trim_white_space(address);
    if (const auto scheme_end = text.find("://"); scheme_end != std::string_view::npos) {
        text.remove_prefix(scheme_end + 3);
    }
    std::string path;
    const auto first = text.find_first_of("/?#");
    if (first == std::string_view::npos) {
        path = "/";
    } else if (text[first] == '/') {
        path = text.substr(first);
    } else {
        path = "/";
        path += text.substr(first);
    }
    std::size_t drop = 0;
    while (path.size() - drop > 1 && path.compare(drop, 2, "//") == 0) ++drop;
    path.erase(0, drop);
    if (path.empty()) path = "/";
    return path;
}

}  // namespace kavro::signin
