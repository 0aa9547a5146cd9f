// A command task's blocking work, run on the runtime's blocking pool while the task waits for it.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/result.h"
#include "framework/runtime.h"

namespace kavro::app {

// The command's own text for blocking work that ended abnormally; `what` describes the failure, or is
// "unknown failure".
using BlockingFailureText = std::string (*)(std::string_view what);

// work: a named callable giving a framework::Result<T> (a CommandResult, say); it is copied and runs on the
// blocking pool. Gives its result, or the command's failure text when it ended abnormally instead of giving
// one.
template <class Work, class R = std::invoke_result_t<const Work&>>
framework::Task<R> run_blocking_work(framework::Runtime& runtime, const Work& work,
                                     BlockingFailureText failure_text) {
    static_assert(std::is_same_v<typename R::error_type, std::string>, "work gives a framework::Result");
    try {
        co_return co_await runtime.run_blocking(work);
    } catch (const std::exception& failure) {
        co_return std::unexpected(failure_text(failure.what()));
    } catch (...) {
        co_return std::unexpected(failure_text("unknown failure"));
    }
}

}  // namespace kavro::app
