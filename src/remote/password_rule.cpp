#include "src/remote/password_rule.h"

#include "platform/text.h"

namespace kavro::remote {

bool follows_password_rule(std::string_view password) {
    // A NUL would end the engine's argument early: the engine would get a shorter password than the rule saw.
    constexpr std::string_view refused{"\"'\0", 3};
    return platform::count_code_points(password) >= 8 && password.size() <= 128 &&
           password.find_first_of(refused) == std::string_view::npos;
}

}  // namespace kavro::remote
