#include "src/remote/password_rule.h"

#include "platform/text.h"

namespace kavro::remote {

bool follows_password_rule(std::string_view password) {
    return platform::count_code_points(password) >= 8 && password.size() <= 128 &&
           password.find_first_of("\"'") == std::string_view::npos;
}

}  // namespace kavro::remote
