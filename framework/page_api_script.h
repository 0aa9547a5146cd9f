// The shell framework's page API script, which the program hands to its application context.
#pragma once

#include <string_view>

namespace kavro::framework {

// A function expression that the framework calls with the launch's call key in every top frame.
std::string_view page_api_script();

}  // namespace kavro::framework
