// The gate commands show the calling window; the ready command only confirms the page is the own panel.
#pragma once

#include <array>

#include "framework/page_call.h"
#include "framework/result.h"
#include "src/main/command_registry.h"

namespace kavro::app {

// kavro_gate_open and kavro_gate_show: one command under two names.
framework::CommandResult kavro_gate_open(const framework::PageCall& call);
framework::CommandResult kavro_gate_show(const framework::PageCall& call);

framework::CommandResult kavro_app_ready(const framework::PageCall& call);

inline constexpr std::array gate_commands{
    at_once<kavro_gate_open>("kavro_gate_open"),
    as_call<kavro_gate_show>("kavro_gate_show"),
    as_call<kavro_app_ready>("kavro_app_ready"),
};

}  // namespace kavro::app
