// The panel address the main window shows: the built-in one, or an https address on its host typed as the
// first command-line argument.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace kavro::app {

// Platform web origin, panel path and query, fixed at build time.
std::string built_in_start_address();

// The same, parsed once for the whole run; null if it does not parse.
const url::Url* built_in_start_url();

// args holds every command-line argument, the program path first. Only args[1] is looked at; it is kept
// exactly as typed when it is https on the built-in address's host, else the built-in address is used.
std::string choose_start_address(std::span<const std::string> args);

}  // namespace kavro::app
