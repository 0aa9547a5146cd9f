// kavro_open_app_window: a page of the platform's own host in a second copy of this program.
#pragma once

#include <expected>
#include <string>

#include "framework/page_call.h"
#include "framework/result.h"

namespace kavro::window {

// Input `url`. Starts the program again with the parsed address as its only argument, with the standard
// streams inherited, and answers without waiting for it; the ended process is reaped in the background.
framework::CommandResult kavro_open_app_window(const framework::PageCall& call);

}  // namespace kavro::window
