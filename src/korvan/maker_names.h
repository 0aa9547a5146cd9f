// The maker's name as its programs' paths and registry entries carry it.
#pragma once

#include <string_view>

namespace kavro::korvan {

inline constexpr std::string_view maker_name_latin = "kavro";
inline constexpr std::string_view maker_name_persian = "\u06A9\u0627\u0648\u0631\u0648";  // 10 bytes of UTF-8

}  // namespace kavro::korvan
