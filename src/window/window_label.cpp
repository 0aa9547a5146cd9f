#include "src/window/window_label.h"

namespace kavro::window {
namespace {

bool kept_in_label(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string further_window_label(const std::optional<std::string>& asked) {
    const std::string_view source = asked ? std::string_view(*asked) : default_window_label;
    std::string label;
    for (char c : source) {
        if (label.size() == longest_window_label) break;
        if (kept_in_label(c)) label += c;
    }
    if (label.empty()) return std::string(default_window_label);
    return label;
}

}  // namespace kavro::window
