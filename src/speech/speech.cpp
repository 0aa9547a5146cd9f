#include "src/speech/speech.h"

#include <algorithm>
#include <cmath>

#include "platform/process.h"
#include "platform/text.h"

namespace kavro::speech {

std::optional<std::string> speech_probe() {
    const platform::ProcessSpec which{
        .program = "which",
        .arguments = {std::string{speech_program}},
        .input = platform::InputMode::inherit,
        .output = platform::OutputMode::discard,
        .error = platform::OutputMode::discard,
    };
    const auto ran = platform::run_process(which);
    if (!ran || !ran->status.success()) return std::nullopt;
    return std::string{speech_program};
}

int rate_switch_value(float rate) {
    const float held = std::clamp(rate, 0.1f, 2.0f);
    const float percent = (held - 1.0f) * 100.0f;
    return static_cast<int>(std::clamp(std::lround(percent), -100L, 100L));
}

std::string_view language_switch_value(std::string_view language) {
    return language.substr(0, language.find_first_of("-_"));
}

std::vector<std::string> speak_arguments(std::string_view text, const std::optional<std::string>& language,
                                         float rate) {
    std::vector<std::string> arguments{"-r", std::to_string(rate_switch_value(rate))};
    if (language) {
        arguments.emplace_back("-l");
        arguments.emplace_back(language_switch_value(*language));
    }
    arguments.emplace_back("--");
    arguments.emplace_back(text);
    return arguments;
}

void cancel_speech() {
    (void)platform::run_process({.program = std::string{speech_program}, .arguments = {"-C"}});
}

framework::CommandResult speak(std::string_view text, const std::optional<std::string>& language,
                               float rate) {
    if (!speech_probe()) return std::unexpected("no tts backend");
    const std::string_view spoken = platform::cut_code_points(text, max_spoken_code_points);
    if (platform::trim_white_space(spoken).empty()) return nullptr;
    cancel_speech();
    auto started = platform::start_detached({
        .program = std::string{speech_program},
        .arguments = speak_arguments(spoken, language, rate),
        .input = platform::InputMode::inherit,
        .output = platform::OutputMode::discard,
        .error = platform::OutputMode::discard,
    });
    if (!started) return std::unexpected(std::move(started.error()));
    return nullptr;
}

void stop() {
    if (speech_probe()) cancel_speech();
}

}  // namespace kavro::speech
