// Work on a download slot under its lock, with the poisoned mark.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "src/korvan/download_slot.h"

namespace kavro::korvan {

inline constexpr std::string_view state_poisoned_text = "state poisoned";
inline constexpr std::string_view no_download_text = "no download in progress";

// Runs body(slot.download) under the slot's lock and gives its result, an expected<T, std::string>. A
// poisoned slot answers "state poisoned" without running it. A body that ends abnormally (throws) poisons
// the slot for good, since the download record may be half changed; the exception goes on to the caller.
template <class Body>
auto with_slot(DownloadSlot& slot, Body&& body) -> std::invoke_result_t<Body&, std::optional<Download>&> {
    using Answer = std::invoke_result_t<Body&, std::optional<Download>&>;
    std::lock_guard lock(slot.mutex);
    if (slot.poisoned.load()) return Answer(std::unexpect, std::string(state_poisoned_text));
    try {
        return body(slot.download);
    } catch (...) {
        slot.poisoned.store(true);
        throw;
    }
}

}  // namespace kavro::korvan
