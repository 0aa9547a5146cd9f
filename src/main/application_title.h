// The window title in the user interface language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro::app {

inline constexpr std::string_view persian_title = "پیگیریِ زمان";
inline constexpr std::string_view english_title = "Time Tracking";

// Persian for a Persian primary language, English for every other.
std::string application_title_for(std::uint16_t language_id);

// Asks for the language at each call, so a later caller sees the language then in force.
std::string application_title();

}  // namespace kavro::app
