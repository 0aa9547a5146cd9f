// Settings of a new window with its webview.
#pragma once

#include <optional>
#include <string>

namespace kavro::framework {

// Logical (device-independent) pixels.
struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct WindowBuilder {
    std::string label;
    // An absolute address is loaded as it is; anything else is a path of the application's own origin
    // (own_page_address), so "index.html" is the program's own page.
    std::string url;
    // Shown cut to its first longest_window_title code points (window_title.h).
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    bool focused = true;
    // What the window loads when its web process ends, in the same form as url; empty: the address it shows
    // then.
    std::string reload_address;
    // Runs in the top frame only, at document start, in every document the window loads, after the page API
    // script; empty for none.
    std::string initialization_script;
};

}  // namespace kavro::framework
