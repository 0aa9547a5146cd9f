// The newest signed-out marker value this program has seen or caused: lets the watcher tell a sign-out made
// elsewhere from one made here. One process-wide atomic value, 0 at start.
#pragma once

#include "kavro/signin/folder.h"

namespace kavro::signin {

TimeMillis last_signed_out_at();

// Every writer replaces the whole value by one atomic exchange; returns the value it replaced.
TimeMillis exchange_last_signed_out_at(TimeMillis value);

}  // namespace kavro::signin
