// Text-to-speech commands: the page commands of this folder, registered by name.
#pragma once

#include <array>

#include "src/main/command_registry.h"

namespace kavro::app {

// Each entry: at_once / as_call / as_task<function>("name"). Names must be own commands of the permission
// table.
inline constexpr std::array<CommandEntry, 0> speech_commands{};

}  // namespace kavro::app
