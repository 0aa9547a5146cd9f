// Runs the built-in commands of the areas app, image, menu, path, resources, tray, webview and window, after
// the gate and before the program's command handler.
#pragma once

#include <string>
#include <vector>

#include "framework/page_call.h"

namespace kavro::framework::builtins {

// True when the call names a built-in command; the call has then been answered.
bool run_builtin(PageCall& call);

// Every command that run_builtin answers, by full name ("plugin:window|inner_size").
std::vector<std::string> builtin_names();

}  // namespace kavro::framework::builtins
