// The update's progress, as the event "kavro://update-progress" carries it to every page.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace kavro::update {

inline constexpr const char* update_progress_event = "kavro://update-progress";

// -1 when total is 0; else received / total * 100 rounded half away from zero, at most 100, saturated to
// 32 bits (0 for a result that is not a number).
std::int32_t update_percent(std::uint64_t received, std::uint64_t total);

// {"received", "total", "percent"}, in this order.
nlohmann::ordered_json update_progress(std::uint64_t received, std::uint64_t total);

}  // namespace kavro::update
