// Catalogue commands: chunked downloads, install, installed list, launch: the page commands of this folder,
// registered by name.
#pragma once

#include <array>

#include "src/korvan/download_commands.h"
#include "src/korvan/install.h"
#include "src/korvan/installed.h"
#include "src/korvan/launch.h"
#include "src/main/command_registry.h"

namespace kavro::app {

inline constexpr std::array korvan_commands{
    as_call<korvan::kavro_korvan_begin>("kavro_korvan_begin"),
    with_base64_member(as_call<korvan::kavro_korvan_chunk>("kavro_korvan_chunk"), "data"),
    at_once<korvan::kavro_korvan_cancel>("kavro_korvan_cancel"),
    as_call<korvan::kavro_korvan_launch>("kavro_korvan_launch"),
    as_task<korvan::kavro_korvan_install>("kavro_korvan_install"),
    as_task<korvan::kavro_korvan_installed>("kavro_korvan_installed"),
};

}  // namespace kavro::app
