// A command's blocking work, awaited on the runtime's blocking pool and turned into the command's answer.
#pragma once

#include <exception>
#include <string>

#include "framework/result.h"
#include "framework/runtime.h"

namespace kavro::korvan {

// The answer when the blocking work ended abnormally instead of giving one.
inline std::string blocking_failure_text(const char* what) {
    return std::string("blocking task failed: ") + what;
}

// work: a named callable giving a CommandResult; it runs on the blocking pool while the task waits.
template <class Work>
framework::Task<framework::CommandResult> answer_from_blocking(framework::Runtime& runtime,
                                                               const Work& work) {
    try {
        co_return co_await runtime.run_blocking(work);
    } catch (const std::exception& failure) {
        co_return std::unexpected(blocking_failure_text(failure.what()));
    } catch (...) {
        co_return std::unexpected(blocking_failure_text("unknown failure"));
    }
}

}  // namespace kavro::korvan
