// Labels of further windows, as the page that opens one asks for them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavro::window {

// The label of a further window without a usable one; it matches no window pattern of the capability, so its
// pages can call no command.
inline constexpr std::string_view default_window_label = "kavro-game";
inline constexpr std::size_t longest_window_label = 48;

// Keeps, in order, the ASCII letters, digits, '_' and '-' of the asked label (the default label when none is
// asked), at most 48 of them; the default label when none remains.
std::string further_window_label(const std::optional<std::string>& asked);

}  // namespace kavro::window
