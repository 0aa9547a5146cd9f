#include "src/window/window_sizes.h"

#include <algorithm>

namespace kavro::window {

framework::LogicalSize held_size(std::optional<double> width, std::optional<double> height,
                                 const SizeLimits& limits) {
    return {std::clamp(width.value_or(limits.default_width), limits.min_width, limits.max_width),
            std::clamp(height.value_or(limits.default_height), limits.min_height, limits.max_height)};
}

}  // namespace kavro::window
