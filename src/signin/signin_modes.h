// The two command-line sign-in modes. Both end the process.
#pragma once

namespace kavro::signin {

[[noreturn]] void run_signin_state_mode();
[[noreturn]] void run_signout_mode();

}  // namespace kavro::signin
