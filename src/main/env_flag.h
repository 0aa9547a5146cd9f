// Webview settings passed through the environment, to this process and every process it starts.
#pragma once

namespace kavro::app {

// Sets the variable to "1" unless it is present; a present variable, even an empty one, keeps its value.
void ensure_env_flag(const char* name);

}  // namespace kavro::app
