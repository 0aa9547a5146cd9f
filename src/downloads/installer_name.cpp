#include "src/downloads/installer_name.h"

#include <array>
#include <cstddef>

#include "platform/text.h"

namespace kavro::downloads {

namespace {

constexpr std::size_t longest_installer_name = 128;

constexpr bool is_kept(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

}  // namespace

std::expected<std::string, std::string> installer_kind(std::string_view requested) {
    const std::size_t last_separator = requested.find_last_of("/\\");
    if (last_separator != std::string_view::npos) requested.remove_prefix(last_separator + 1);

    // Every byte of a non-ASCII character is outside the kept set, so the whole character goes.
    std::string cleaned;
    cleaned.reserve(requested.size());
    for (char c : requested) {
        if (is_kept(c)) cleaned.push_back(c);
    }
    const std::size_t first = cleaned.find_first_not_of('.');
    if (first == std::string::npos) return std::unexpected(std::string(bad_installer_name_text));
    cleaned.erase(cleaned.find_last_not_of('.') + 1);
    cleaned.erase(0, first);
    if (cleaned.size() > longest_installer_name) return std::unexpected(std::string(bad_installer_name_text));

    const std::string lowered = platform::ascii_lowercase(cleaned);
    constexpr std::array<std::string_view, 4> endings = {".exe", ".msi", ".appimage", ".deb"};
    for (std::string_view ending : endings) {
        if (lowered.ends_with(ending)) return cleaned;
    }
    return std::unexpected(std::string(unsupported_installer_kind_text));
}

}  // namespace kavro::downloads
