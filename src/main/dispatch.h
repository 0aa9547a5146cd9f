// The program's page command handler.
#pragma once

#include <string_view>

#include "framework/page_call.h"

namespace kavro::app {

// Takes every call the permission tables allow. True when the name is one of the program's commands: the call
// then belongs to that command, which answers it once. False (no answer) for any other name; the framework
// then answers "Command {name} not found".
bool command_dispatch(framework::PageCall& call);

// The member of the named command's arguments that holds base64 bytes; empty for none or an unknown name.
std::string_view base64_member_of(std::string_view command);

}  // namespace kavro::app
