// Window commands, further windows and the second process: the page commands of this folder, registered by
// name.
#pragma once

#include <array>

#include "src/main/command_registry.h"
#include "src/window/open_app_window.h"
#include "src/window/open_window.h"
#include "src/window/window_ctl.h"

namespace kavro::app {

inline constexpr std::array window_commands{
    as_task<window::kavro_window_ctl>("kavro_window_ctl"),
    as_task<window::kavro_open_window>("kavro_open_window"),
    at_once<window::kavro_open_app_window>("kavro_open_app_window"),
};

}  // namespace kavro::app
