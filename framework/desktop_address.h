// Addresses the webview does not show, which may go to the desktop's handler of their scheme. Plain text in
// and out: no display needed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro::framework {

// How much of an address the question about it shows: enough to tell it apart, not a page-sized text.
inline constexpr std::size_t longest_shown_address = 300;

// Whether an address the webview would not show may be handed to the desktop's handler of its scheme: it
// parses as a URL, and its scheme is none the webview shows or that reaches the user's files or runs a script
// (http, https, ws, wss, ftp, file, data, javascript, blob, about and the application's own). Anything
// else ("mailto:", "tel:", an application's own scheme) may.
bool may_hand_to_desktop(std::string_view address);

// The address as the question names it: invalid UTF-8 replaced, control characters shown as U+FFFD, cut to
// longest_shown_address characters with "…".
std::string shown_address(std::string_view address);

}  // namespace kavro::framework
