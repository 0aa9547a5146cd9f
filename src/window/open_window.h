// kavro_open_window: a page of the platform's own host in a further window of this program.
#pragma once

#include <string_view>

#include "framework/page_call.h"
#include "framework/result.h"
#include "framework/runtime.h"

namespace kavro::window {

// The title of a further window opened without one: the maker's name in Persian script.
inline constexpr std::string_view default_window_title = "کاورو";

// Inputs in order: `url`, `width`, `height`, `label`, `title`. A window that has the label already is shown
// and focused, never navigated; otherwise a new window is built and focused.
framework::Task<framework::CommandResult> kavro_open_window(const framework::PageCall& call);

}  // namespace kavro::window
