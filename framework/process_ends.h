// How often a webview's web process may end before the webview stops being reloaded. No display needed.
#pragma once

#include <chrono>
#include <deque>

namespace kavro::framework {

inline constexpr int ends_before_giving_up = 3;
inline constexpr std::chrono::seconds ends_counted_within{30};

struct ProcessEnds {
    std::deque<std::chrono::steady_clock::time_point> recent;  // the ends within the last 30 s, oldest first

    // Notes an end at `now`. True while the webview may be loaded again: fewer than three ends within 30 s.
    bool note_end(std::chrono::steady_clock::time_point now);
};

}  // namespace kavro::framework
