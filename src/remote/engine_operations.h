// What the four engine commands do in the remote-desktop build, each waiting for its process on the calling
// thread. They keep no state; several may run at once.
#pragma once

#include <string_view>

#include "framework/result.h"
#include "src/remote/engine_location.h"

namespace kavro::remote {

inline constexpr std::string_view engine_missing_text = "engine not installed";
inline constexpr std::string_view bad_password_text = "bad password";

// powershell Start-Process of the engine with "--install-service" as administrator; null once PowerShell has
// ended, whatever its exit code (a refused consent prompt is not reported either).
framework::CommandResult start_engine_service(const EngineSearch& search);

// pkexec ENGINE --password PASSWORD, each a separate argument; null in every case once it has ended. The
// engine takes its password only as an argument, so it is visible to the machine's other users while the
// engine runs.
framework::CommandResult set_engine_password(const EngineSearch& search, std::string_view password);

// The engine's "--kavro-new-password"; what it prints (the new password) is dropped here.
framework::CommandResult make_new_engine_password(const EngineSearch& search);

// The engine's "--kavro-info" as the info answer; {"installed": false} without an engine.
framework::CommandResult read_engine_info(const EngineSearch& search);

}  // namespace kavro::remote
