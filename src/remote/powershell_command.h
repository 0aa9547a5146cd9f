// The PowerShell command that asks for the engine's service to be installed with administrator rights.
#pragma once

#include <string>
#include <string_view>

namespace kavro::remote {

// text as a PowerShell single-quoted string: every single-quote character PowerShell knows (the apostrophe,
// U+2018, U+2019, U+201A and U+201B) is doubled, so nothing in text ends the string early.
std::string powershell_single_quoted(std::string_view text);

// Start-Process of the engine with "--install-service", the verb RunAs and a hidden window, not waited for.
std::string install_service_command(std::string_view engine_path);

}  // namespace kavro::remote
