// Sign-in page commands: the page takes part in the shared sign-in of the maker's programs.
#pragma once

#include <array>

#include "framework/page_call.h"
#include "framework/result.h"
#include "framework/runtime.h"
#include "src/main/command_registry.h"

namespace kavro::signin {

// {"signed_in": bool} from the credential store, read on the calling thread without the lock; "no" when the
// caller is not the own page.
framework::CommandResult kavro_signin_state(const framework::PageCall& call);
// Access token (`access`) or one-time ticket (`ticket`) into the shared record: true, false when shared
// sign-in is off, or "no", the failure's code, "worker".
framework::Task<framework::CommandResult> kavro_signin_mint(const framework::PageCall& call);
framework::Task<framework::CommandResult> kavro_signin_share(const framework::PageCall& call);
// Signs the shared sign-in out from any page the permissions admit: whether a valid record was removed.
framework::Task<framework::CommandResult> kavro_signin_forget(const framework::PageCall& call);
// The same from the own page, then this program's browsing data are cleared and the built-in start address
// is shown again.
framework::Task<framework::CommandResult> kavro_signin_forget_here(const framework::PageCall& call);

}  // namespace kavro::signin

namespace kavro::app {

inline constexpr std::array signin_commands{
    as_task<signin::kavro_signin_mint>("kavro_signin_mint"),
    as_task<signin::kavro_signin_share>("kavro_signin_share"),
    as_call<signin::kavro_signin_state>("kavro_signin_state"),
    as_task<signin::kavro_signin_forget>("kavro_signin_forget"),
    as_task<signin::kavro_signin_forget_here>("kavro_signin_forget_here"),
};

}  // namespace kavro::app
