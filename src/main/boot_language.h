// The page's boot language, read from the installer's "Installer Language" registry value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro::app {

// What the lookup needs of the manifest.
struct BootLanguageIdentity {
    std::string_view product_name;
    std::string_view identifier;
    std::optional<std::string_view> publisher;  // an explicit publisher name, tried first when set
};

// Runs `reg` with the arguments and gives its standard output, or nullopt when it could not be started.
using RegRunner = std::function<std::optional<std::string>(std::span<const std::string> args)>;

// Publisher names in the order they are tried: the explicit one, then the identifier's second dot part.
std::vector<std::string> publisher_names(const BootLanguageIdentity& identity);

// "HKCU\Software\<publisher>\<product>".
std::string installer_registry_key(std::string_view publisher, std::string_view product_name);

// The last white-space-separated word of reg's output (lossy UTF-8) read as a strict unsigned 32-bit
// decimal with an optional '+'; nullopt for anything else.
std::optional<std::uint32_t> installer_language_value(std::string_view reg_output);

// "fa", "en" or "ar" for a Persian, English or Arabic primary language, else empty.
std::string boot_language_for(std::uint32_t language_id);

// Tries each publisher name until one gives a number; empty when none does.
std::string boot_language(const BootLanguageIdentity& identity, const RegRunner& run_reg);

// The same, running the real `reg` found on the search path.
std::string boot_language(const BootLanguageIdentity& identity);

}  // namespace kavro::app
