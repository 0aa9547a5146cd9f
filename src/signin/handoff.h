// The start-time hand-off of an existing shared sign-in to the first page.
#pragma once

#include <string>

namespace kavro::signin {

// The first address of the main window: the platform's session address that leads to the Start address when
// a shared sign-in can be handed over, else the Start address itself. Never fails.
std::string start_handoff(const std::string& start_address);

}  // namespace kavro::signin
