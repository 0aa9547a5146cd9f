#include "src/update/progress.h"

#include <cmath>
#include <limits>

namespace kavro::update {

std::int32_t update_percent(std::uint64_t received, std::uint64_t total) {
    if (total == 0) return -1;
    double percent = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    if (percent > 100.0) percent = 100.0;
    if (std::isnan(percent)) return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (percent <= lowest) return std::numeric_limits<std::int32_t>::min();
    if (percent >= highest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(percent);
}

nlohmann::ordered_json update_progress(std::uint64_t received, std::uint64_t total) {
    nlohmann::ordered_json payload;
    payload["received"] = received;
    payload["total"] = total;
    payload["percent"] = update_percent(received, total);
    return payload;
}

}  // namespace kavro::update
