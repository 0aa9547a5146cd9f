// The file name a download is stored under, cleaned from the name the page asked for.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kavro::downloads {

inline constexpr std::string_view bad_installer_name_text = "bad installer name";
inline constexpr std::string_view unsupported_installer_kind_text = "unsupported installer kind";

// The cleaned name: the last path part, only ASCII letters, digits, '-', '.' and '_', no dots at either end,
// 1 to 128 bytes, ending (in any case) with ".exe", ".msi", ".appimage" or ".deb"; the page's letter case is
// kept. Fails with one of the two texts above. A pure function, so the fuzz target can call it.
std::expected<std::string, std::string> installer_kind(std::string_view requested);

}  // namespace kavro::downloads
