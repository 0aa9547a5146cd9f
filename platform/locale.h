// The user interface language as a Windows language identifier, derived from the locale environment.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavro::platform {

// Language identifier of a locale name such as "fa_IR.UTF-8", "en_US" or "ar" (also the first entry of a
// LANGUAGE list such as "fa:en"). The sublanguage is always the default one, since callers look only at the
// primary language. "C", "POSIX", empty and unknown names read as English (United States), 0x0409.
std::uint16_t language_id_from_locale(std::string_view locale_name);

// Language identifier of the first non-empty of LANGUAGE, LC_ALL, LC_MESSAGES and LANG; read at each call.
std::uint16_t user_ui_language();

// The low 10 bits of a language identifier.
constexpr std::uint16_t primary_language(std::uint16_t language_id) {
    return static_cast<std::uint16_t>(language_id & 0x3FF);
}

inline constexpr std::uint16_t primary_persian = 0x29;
inline constexpr std::uint16_t primary_english = 0x09;
inline constexpr std::uint16_t primary_arabic = 0x01;

}  // namespace kavro::platform
