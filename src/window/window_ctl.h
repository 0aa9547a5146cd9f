// kavro_window_ctl: sizes, raises, closes and frames the calling window.
#pragma once

#include <optional>
#include <string_view>

#include "framework/page_call.h"
#include "framework/result.h"
#include "framework/runtime.h"
#include "framework/window.h"

namespace kavro::window {

// The op's window operations in order, answering only the errors that the op answers; any op outside
// "size", "front", "close", "framed", "frameless", "maximize" and "fullscreen" touches nothing.
framework::CommandResult apply_window_op(const framework::Window& window, std::string_view op,
                                         std::optional<double> width, std::optional<double> height);

// Inputs in order: calling window, `op`, `width`, `height`; all are decoded before any op is looked at.
framework::Task<framework::CommandResult> kavro_window_ctl(const framework::PageCall& call);

}  // namespace kavro::window
