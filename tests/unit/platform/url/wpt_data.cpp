#include "tests/unit/platform/url/wpt_data.h"

#include <fstream>
#include <sstream>

namespace kavro::url::testing {
namespace {

std::optional<unsigned> hex4(const std::string& text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        value *= 16;
        if (c >= '0' && c <= '9') {
            value += static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value += static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value += static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

bool is_escape_u(const std::string& text, std::size_t at) {
    return at + 1 < text.size() && text[at] == '\\' && text[at + 1] == 'u';
}

}  // namespace

std::string replace_lone_surrogates(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        if (text[i + 1] != 'u') {
            out.append(text, i, 2);
            ++i;
            continue;
        }
        const auto unit = hex4(text, i + 2);
        if (unit && *unit >= 0xD800 && *unit <= 0xDBFF) {
            const auto next = is_escape_u(text, i + 6) ? hex4(text, i + 8) : std::nullopt;
            if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
                out.append(text, i, 12);
                i += 11;
                continue;
            }
            out += "\\ufffd";
            i += 5;
            continue;
        }
        if (unit && *unit >= 0xDC00 && *unit <= 0xDFFF) {
            out += "\\ufffd";
            i += 5;
            continue;
        }
        out.append(text, i, 2);
        ++i;
    }
    return out;
}

std::optional<nlohmann::json> read_json_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    try {
        return nlohmann::json::parse(replace_lone_surrogates(content.str()));
    } catch (const nlohmann::json::exception& e) {
        error = path + ": " + e.what();
        return std::nullopt;
    }
}

}  // namespace kavro::url::testing
