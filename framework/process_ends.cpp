#include "framework/process_ends.h"

namespace kavro::framework {

bool ProcessEnds::note_end(std::chrono::steady_clock::time_point now) {
    while (!recent.empty() && now - recent.front() >= ends_counted_within) recent.pop_front();
    recent.push_back(now);
    // Only the last three matter, so the record stays small however often the process ends.
    while (recent.size() > static_cast<std::size_t>(ends_before_giving_up)) recent.pop_front();
    return recent.size() < static_cast<std::size_t>(ends_before_giving_up);
}

}  // namespace kavro::framework
