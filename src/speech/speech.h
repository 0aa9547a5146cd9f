// Speech through the external program "spd-say", found by name on the search path. Every run is waited for
// except the speaking one, which is reaped in the background so it never stays a zombie.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"

namespace kavro::speech {

inline constexpr std::string_view speech_program = "spd-say";
inline constexpr std::size_t max_spoken_code_points = 400;

// "spd-say" when `which spd-say` ends with 0; none when it fails or cannot be started.
std::optional<std::string> speech_probe();

// The value of the "-r" switch: the rate held to 0.1..2.0, (rate - 1) * 100 in 32-bit floats rounded with
// halves away from zero, held to -100..100.
int rate_switch_value(float rate);

// The value of the "-l" switch: the language up to its first '-' or '_'.
std::string_view language_switch_value(std::string_view language);

// The arguments of the speaking run: "-r" RATE, then "-l" LANGUAGE when a language is given (also an empty
// one), then "--" so that a text beginning with '-' is spoken rather than read as a switch, then the text.
std::vector<std::string> speak_arguments(std::string_view text, const std::optional<std::string>& language,
                                         float rate);

// Runs "spd-say -C" and waits for it; its outcome is ignored.
void cancel_speech();

// tts_speak after its inputs: probe, cut to 400 code points, nothing for white space only, cancel, then speak
// without waiting. Fails with "no tts backend" or the operating system's text when spd-say cannot start.
framework::CommandResult speak(std::string_view text, const std::optional<std::string>& language, float rate);

// tts_stop: cancels speech when a speech program is found.
void stop();

}  // namespace kavro::speech
