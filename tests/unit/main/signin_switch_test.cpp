#include "src/main/signin_switch.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavro::app {
namespace {

TEST(FindSigninSwitch, CountsExactWholeArgumentsAnywhere) {
    const struct {
        std::vector<std::string> args;
        SigninSwitch expected;
    } cases[] = {
        {{}, SigninSwitch::none},
        {{"kavro-time-marvo"}, SigninSwitch::none},
        {{"kavro-time-marvo", "--kavro-signin-state"}, SigninSwitch::state},
        {{"kavro-time-marvo", "--kavro-signout"}, SigninSwitch::signout},
        {{"kavro-time-marvo", "a", "--kavro-signout", "b"}, SigninSwitch::signout},
        {{"kavro-time-marvo", "--kavro-signout", "--kavro-signin-state"}, SigninSwitch::state},
        {{"kavro-time-marvo", "--kavro-signin-state", "--kavro-signout"}, SigninSwitch::state},
        {{"kavro-time-marvo", "https://app.kavro.ir/", "--kavro-signin-state"}, SigninSwitch::state},
        {{"kavro-time-marvo", "--KAVRO-SIGNOUT"}, SigninSwitch::none},
        {{"kavro-time-marvo", "--kavro-signout=1"}, SigninSwitch::none},
        {{"kavro-time-marvo", "-kavro-signout"}, SigninSwitch::none},
        {{"kavro-time-marvo", "--kavro-signout "}, SigninSwitch::none},
        {{"kavro-time-marvo", "--kavro-signin-stat"}, SigninSwitch::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_signin_switch(c.args), c.expected) << testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace kavro::app
