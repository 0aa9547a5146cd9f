// The application's own origin: a custom URI scheme that serves the built-in page table.
#pragma once

#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace kavro::framework {

inline constexpr std::string_view own_scheme = "kavro";
inline constexpr std::string_view own_origin = "kavro://localhost";

// "kavro://localhost/" followed by the path (a leading '/' of the path is dropped).
std::string own_page_address(std::string_view path);

// Whether a page address belongs to the application's own origin; its callers are local callers.
bool is_own_origin(const url::Url& address);

}  // namespace kavro::framework
