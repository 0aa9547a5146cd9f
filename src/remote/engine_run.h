// Running the remote-desktop engine with one of its switches and reading what it prints.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro::remote {

// The engine's switches.
inline constexpr std::string_view install_service_switch = "--install-service";
inline constexpr std::string_view password_switch = "--password";
inline constexpr std::string_view new_password_switch = "--kavro-new-password";
inline constexpr std::string_view info_switch = "--kavro-info";

// Starts the engine with the switch as its only argument and an empty standard input, and waits for it. Gives
// its standard output decoded as UTF-8 (invalid sequences as U+FFFD) without white space at either end, or
// the system's text when it cannot be started. Its exit code and standard error are not looked at.
std::expected<std::string, std::string> run_engine(const std::filesystem::path& engine,
                                                   std::string_view engine_switch);

}  // namespace kavro::remote
