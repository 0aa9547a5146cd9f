// The two command-line sign-in switches; each counts only as an exact whole argument, anywhere.
#pragma once

#include <span>
#include <string>

namespace kavro::app {

enum class SigninSwitch { none, state, signout };

// The state switch wins when both are given: asking never signs anyone out.
SigninSwitch find_signin_switch(std::span<const std::string> args);

}  // namespace kavro::app
