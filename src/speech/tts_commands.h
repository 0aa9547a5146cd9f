// The speech page commands. All three run at once on the event-loop thread.
#pragma once

#include "framework/page_call.h"
#include "framework/result.h"

namespace kavro::speech {

// true or false; the first call of the process probes, every later one answers what it found.
framework::CommandResult tts_available(const framework::PageCall& call);

// `text`: text, `lang`: optional text, `rate`: speech rate. null, "no tts backend", or the operating
// system's text when spd-say cannot be started.
framework::CommandResult tts_speak(const framework::PageCall& call);

// null, whether or not speech was found.
framework::CommandResult tts_stop(const framework::PageCall& call);

}  // namespace kavro::speech
