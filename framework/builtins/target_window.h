// The window a built-in command acts on: the one named by the call's `label`, else the calling window.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/detail/core.h"
#include "framework/page_call.h"
#include "framework/result.h"

namespace kavro::framework::builtins {

// An open window of the run; fails naming the label when there is none.
Result<std::shared_ptr<detail::WindowCore>> target_window(const PageCall& call);

// The scale factor between the window's logical and physical pixels.
int scale_of(const detail::WindowCore& window);

// {"x", "y"} and {"width", "height"} objects, in physical and in logical pixels.
nlohmann::json point_json(std::int64_t x, std::int64_t y);
nlohmann::json size_json(std::int64_t width, std::int64_t height);
nlohmann::json scaled_position(int x, int y, int scale);
nlohmann::json scaled_size(int width, int height, int scale);
nlohmann::json scaled_bounds(GdkRectangle rectangle, int scale);

}  // namespace kavro::framework::builtins
