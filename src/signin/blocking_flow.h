// Running a blocking sign-in flow on the runtime's blocking pool from a command task.
#pragma once

#include <optional>
#include <type_traits>

#include "framework/runtime.h"

namespace kavro::signin {

// The flow's result, or none when the blocking task did not complete (it threw or was cancelled): the
// commands answer that as "worker". flow must be a named callable that outlives the await.
template <class Flow, class R = std::invoke_result_t<const Flow&>>
framework::Task<std::optional<R>> run_flow(framework::Runtime& runtime, const Flow& flow) {
    std::optional<R> result;
    try {
        result.emplace(co_await runtime.run_blocking(flow));
    } catch (...) {
        result.reset();
    }
    co_return result;
}

}  // namespace kavro::signin
