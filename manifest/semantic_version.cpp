#include "manifest/semantic_version.h"

#include <charconv>
#include <system_error>

namespace kavro::manifest {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
    for (char c : text) {
        if (!is_digit(c)) return false;
    }
    return true;
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view text, std::string_view what) {
    if (text.empty() || !all_digits(text)) return std::unexpected(std::string(what) + " is not a number");
    if (text.size() > 1 && text[0] == '0') return std::unexpected(std::string(what) + " has a leading zero");
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::unexpected(std::string(what) + " is too large");
    return value;
}

// Dot-separated identifiers, none empty; numeric pre-release identifiers without leading zeros.
std::expected<void, std::string> check_identifiers(std::string_view text, bool pre_release) {
    const std::string_view what = pre_release ? "pre-release" : "build metadata";
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view identifier = text.substr(0, dot);
        if (identifier.empty()) return std::unexpected(std::string(what) + " has an empty identifier");
        for (char c : identifier) {
            if (!is_identifier_char(c))
                return std::unexpected(std::string(what) + " has an invalid character");
        }
        if (pre_release && all_digits(identifier) && identifier.size() > 1 && identifier[0] == '0') {
            return std::unexpected(std::string(what) + " has a numeric identifier with a leading zero");
        }
        if (dot == std::string_view::npos) return {};
        text.remove_prefix(dot + 1);
    }
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
    const auto fail = [&](std::string reason) {
        return std::unexpected("invalid version \"" + std::string(text) + "\": " + std::move(reason));
    };
    std::string_view rest = text;
    SemanticVersion version;
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        if (auto ok = check_identifiers(version.build, false); !ok) return fail(ok.error());
        rest = rest.substr(0, plus);
    }
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(rest.substr(dash + 1));
        if (auto ok = check_identifiers(version.pre_release, true); !ok) return fail(ok.error());
        rest = rest.substr(0, dash);
    }
    const std::size_t first_dot = rest.find('.');
    const std::size_t second_dot =
        first_dot == std::string_view::npos ? first_dot : rest.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos) return fail("expected MAJOR.MINOR.PATCH");
    const auto major = parse_number(rest.substr(0, first_dot), "major");
    if (!major) return fail(major.error());
    const auto minor = parse_number(rest.substr(first_dot + 1, second_dot - first_dot - 1), "minor");
    if (!minor) return fail(minor.error());
    const auto patch = parse_number(rest.substr(second_dot + 1), "patch");
    if (!patch) return fail(patch.error());
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

}  // namespace kavro::manifest
