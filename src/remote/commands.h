// Remote-desktop engine commands: the page commands of this folder, registered by name.
#pragma once

#include <array>

#include "framework/page_call.h"
#include "framework/result.h"
#include "framework/runtime.h"
#include "src/main/command_registry.h"

namespace kavro::remote {

// Each answers "not the remote-desktop app" in any other build, after its arguments are decoded. Each waits
// for its process on the worker that runs it.
framework::Task<framework::CommandResult> kavro_rd_start(const framework::PageCall& call);
framework::Task<framework::CommandResult> kavro_rd_set_password(const framework::PageCall& call);
framework::Task<framework::CommandResult> kavro_rd_new_password(const framework::PageCall& call);
framework::Task<framework::CommandResult> kavro_rd_info(const framework::PageCall& call);

}  // namespace kavro::remote

namespace kavro::app {

inline constexpr std::array remote_commands{
    as_task<remote::kavro_rd_info>("kavro_rd_info"),
    as_task<remote::kavro_rd_start>("kavro_rd_start"),
    as_task<remote::kavro_rd_new_password>("kavro_rd_new_password"),
    as_task<remote::kavro_rd_set_password>("kavro_rd_set_password"),
};

}  // namespace kavro::app
