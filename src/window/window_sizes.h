// Window sizes a page asks for, in logical pixels: a default for each side and the range it is held to.
#pragma once

#include <optional>

#include "framework/window_builder.h"

namespace kavro::window {

struct SizeLimits {
    double default_width;
    double default_height;
    double min_width;
    double max_width;
    double min_height;
    double max_height;
};

// The size that kavro_window_ctl gives the calling window.
inline constexpr SizeLimits window_ctl_size_limits{1280, 800, 320, 7680, 240, 4320};
// The inner size of a window that kavro_open_window builds.
inline constexpr SizeLimits further_window_size_limits{1280, 800, 480, 7680, 360, 4320};

// Each side the asked value, or its default when absent, held to its range.
framework::LogicalSize held_size(std::optional<double> width, std::optional<double> height,
                                 const SizeLimits& limits);

}  // namespace kavro::window
