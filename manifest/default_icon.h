// The default window icon, built into the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kavro::manifest {

inline constexpr std::uint32_t default_icon_width = 16;
inline constexpr std::uint32_t default_icon_height = 16;

// RGBA, 8 bits a channel, row by row from the top.
extern const std::array<std::uint8_t, std::size_t{default_icon_width} * default_icon_height * 4>
    default_icon_rgba;

}  // namespace kavro::manifest
