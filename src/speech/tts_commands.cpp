#include "src/speech/tts_commands.h"

#include "framework/arguments.h"
#include "src/speech/speech.h"

namespace kavro::speech {
namespace {

// Probed once per process, read and written only on the event-loop thread (tts_available runs at once).
struct TtsAvailability {
    bool probed = false;
    bool available = false;
};
TtsAvailability availability;

}  // namespace

framework::CommandResult tts_available(const framework::PageCall&) {
    if (!availability.probed) {
        availability.available = speech_probe().has_value();
        availability.probed = true;
    }
    return availability.available;
}

framework::CommandResult tts_speak(const framework::PageCall& call) {
    auto text = framework::args::text(call, "text");
    if (!text) return std::unexpected(std::move(text.error()));
    auto language = framework::args::optional_text(call, "lang");
    if (!language) return std::unexpected(std::move(language.error()));
    const auto rate = framework::args::speech_rate(call, "rate");
    if (!rate) return std::unexpected(rate.error());
    return speak(*text, *language, *rate);
}

framework::CommandResult tts_stop(const framework::PageCall&) {
    stop();
    return nullptr;
}

}  // namespace kavro::speech
