#include "src/main/signin_switch.h"

#include <algorithm>

namespace kavro::app {

SigninSwitch find_signin_switch(std::span<const std::string> args) {
    const auto given = [&](std::string_view name) { return std::ranges::find(args, name) != args.end(); };
    if (given("--kavro-signin-state")) return SigninSwitch::state;
    if (given("--kavro-signout")) return SigninSwitch::signout;
    return SigninSwitch::none;
}

}  // namespace kavro::app
