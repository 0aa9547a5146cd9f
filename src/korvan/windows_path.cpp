#include "src/korvan/windows_path.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace kavro::korvan {

namespace {

struct Prefix {
    std::size_t length = 0;
    bool present = false;
    bool verbatim = false;       // "\\?\": only '\' separates
    bool implicit_root = false;  // every prefix but a drive stands for a root of its own
};

bool is_separator(char c, bool verbatim) {
    return c == '\\' || (!verbatim && c == '/');
}

// The text up to the next separator, and how far past it the rest begins.
std::size_t next_component_length(std::string_view text, bool verbatim) {
    const auto found =
        std::find_if(text.begin(), text.end(), [verbatim](char c) { return is_separator(c, verbatim); });
    return static_cast<std::size_t>(found - text.begin());
}

bool is_drive(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// Server and share after a UNC lead-in; the share and its separator count only when present.
std::size_t server_and_share_length(std::string_view rest, bool verbatim, bool& both_present) {
    const std::size_t server = next_component_length(rest, verbatim);
    const std::string_view after_server = server < rest.size() ? rest.substr(server + 1) : std::string_view{};
    const std::size_t share = next_component_length(after_server, verbatim);
    both_present = server > 0 && share > 0;
    return server + (share > 0 ? 1 + share : 0);
}

Prefix parse_prefix(std::string_view path) {
    // Forward slashes count as backslashes while the prefix is recognised.
    std::string head(path.substr(0, 8));
    std::replace(head.begin(), head.end(), '/', '\\');
    const std::string_view lead(head);
    if (lead.starts_with("\\\\?\\")) {
        const std::string_view rest = path.substr(4);
        if (lead.starts_with("\\\\?\\UNC\\")) {
            bool both = false;
            return {8 + server_and_share_length(path.substr(8), true, both), true, true, true};
        }
        const std::size_t first = next_component_length(rest, true);
        if (first == 2 && is_drive(rest)) return {6, true, true, true};
        return {4 + first, true, true, true};
    }
    if (lead.starts_with("\\\\.\\")) {
        return {4 + next_component_length(path.substr(4), false), true, false, true};
    }
    if (lead.starts_with("\\\\")) {
        bool both = false;
        const std::size_t length = 2 + server_and_share_length(path.substr(2), false, both);
        if (both) return {length, true, false, true};
        return {};
    }
    if (is_drive(path)) return {2, true, false, false};
    return {};
}

// Whether the component stands for nothing: empty (repeated separators) or "." outside verbatim paths.
bool is_empty_component(std::string_view component, bool verbatim) {
    return component.empty() || (component == "." && !verbatim);
}

// The last component of path[body, end): its length plus that of the separator before it, if any.
std::size_t last_component_size(std::string_view path, std::size_t body, std::size_t end, bool verbatim,
                                std::string_view& component) {
    std::size_t start = end;
    while (start > body && !is_separator(path[start - 1], verbatim)) --start;
    component = path.substr(start, end - start);
    return component.size() + (start > body ? 1 : 0);
}

}  // namespace

std::optional<std::string_view> windows_parent(std::string_view path) {
    const Prefix prefix = parse_prefix(path);
    const bool verbatim = prefix.verbatim;
    const bool physical_root = prefix.length < path.size() && is_separator(path[prefix.length], verbatim);
    const std::string_view after_prefix = path.substr(prefix.length);
    const bool leading_dot = !physical_root && !prefix.implicit_root && after_prefix.starts_with('.') &&
                             (after_prefix.size() == 1 || is_separator(after_prefix[1], verbatim));
    const std::size_t body = prefix.length + (physical_root ? 1 : 0) + (leading_dot ? 1 : 0);

    std::size_t end = path.size();
    while (end > body) {
        std::string_view component;
        end -= last_component_size(path, body, end, verbatim, component);
        if (is_empty_component(component, verbatim)) continue;
        // The last real component is gone; what stood before it loses its trailing separators.
        while (end > body) {
            const std::size_t size = last_component_size(path, body, end, verbatim, component);
            if (!is_empty_component(component, verbatim)) break;
            end -= size;
        }
        return path.substr(0, end);
    }
    // Only a start is left: a root (or a prefix's own root) or a prefix has no parent; a leading "." has the
    // empty text as its parent.
    if (physical_root || prefix.present) return std::nullopt;
    if (leading_dot) return path.substr(0, 0);
    return std::nullopt;
}

}  // namespace kavro::korvan
