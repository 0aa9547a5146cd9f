// The forget operation of both forget commands, run off the calling thread.
#pragma once

#include <expected>
#include <string>

#include "framework/runtime.h"

namespace kavro::signin {

// Removed (true when a valid shared record was there), false at once when shared sign-in is off, or the
// failure's code; "worker" when the blocking task did not complete.
framework::Task<std::expected<bool, std::string>> vault_task(framework::Runtime& runtime);

}  // namespace kavro::signin
