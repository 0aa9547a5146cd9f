// Text-to-speech commands: the page commands of this folder, registered by name.
#pragma once

#include <array>

#include "src/main/command_registry.h"
#include "src/speech/tts_commands.h"

namespace kavro::app {

inline constexpr std::array speech_commands{
    at_once<speech::tts_stop>("tts_stop"),
    at_once<speech::tts_speak>("tts_speak"),
    at_once<speech::tts_available>("tts_available"),
};

}  // namespace kavro::app
