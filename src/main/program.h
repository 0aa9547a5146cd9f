// The windowed program: everything start-up does after the command-line modes.
#pragma once

#include <span>
#include <string>

#include "manifest/application_context.h"

namespace kavro::app {

// Prepares the webview's environment, chooses the Start address and the title, and runs the shell with the
// command dispatch and the setup hook. Returns the event loop's exit code.
int run_shell(manifest::ApplicationContext context, std::span<const std::string> args);

}  // namespace kavro::app
