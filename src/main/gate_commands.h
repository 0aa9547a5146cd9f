// The gate commands show the calling window; the ready command only confirms the page is the own panel.
#pragma once

#include "framework/page_call.h"
#include "framework/result.h"

namespace kavro::app {

// kavro_gate_open and kavro_gate_show: one command under two names.
framework::CommandResult kavro_gate_open(const framework::PageCall& call);
framework::CommandResult kavro_gate_show(const framework::PageCall& call);

framework::CommandResult kavro_app_ready(const framework::PageCall& call);

}  // namespace kavro::app
