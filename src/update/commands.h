// Self-update commands: the page commands of this folder, registered by name.
#pragma once

#include <array>

#include "src/main/command_registry.h"
#include "src/update/update_commands.h"

namespace kavro::app {

inline constexpr std::array update_commands{
    at_once<update::kavro_update_begin>("kavro_update_begin"),
    with_base64_member(as_call<update::kavro_update_chunk>("kavro_update_chunk"), "data"),
    at_once<update::kavro_update_install>("kavro_update_install"),
};

}  // namespace kavro::app
