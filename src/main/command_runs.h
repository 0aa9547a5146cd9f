// The three ways a command runs in the dispatch: at once, as a call, as a task.
#pragma once

#include <utility>

#include "framework/page_call.h"
#include "framework/runtime.h"

namespace kavro::app {

// At once: the inputs are obtained, the work done and the answer sent on the thread that delivered the call,
// before the dispatch returns.
template <class Work>
bool run_at_once(framework::PageCall& call, Work work) {
    call.responder.answer(work(call));
    return true;
}

// As a call: the command's function answers the same way, on the same thread.
template <class Function>
bool run_as_call(framework::PageCall& call, Function function) {
    return run_at_once(call, function);
}

// As a task: the whole call moves into a task on the worker pool, which obtains the inputs when it first runs
// and answers when it ends. Nobody waits for it. function(const PageCall&) gives a Task<CommandResult>.
template <class Function>
bool run_as_task(framework::PageCall& call, Function function) {
    framework::Runtime& runtime = call.app.runtime();
    runtime.spawn([](framework::PageCall owned, Function body) -> framework::Task<void> {
        owned.responder.answer(co_await body(owned));
    }(std::move(call), std::move(function)));
    return true;
}

}  // namespace kavro::app
