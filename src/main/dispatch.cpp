#include "src/main/dispatch.h"

#include <utility>

#include "framework/runtime.h"
#include "src/main/command_table.h"
#include "src/main/gate_commands.h"

namespace kavro::app {
namespace {

// At once and as a call: the inputs are obtained, the work done and the answer sent on the thread that
// delivered the call, before the dispatch returns. For the page the two are the same.
template <class Work>
bool run_at_once(framework::PageCall& call, Work work) {
    call.responder.answer(work(call));
    return true;
}

template <class Function>
bool run_as_call(framework::PageCall& call, Function function) {
    return run_at_once(call, function);
}

// As a task: the whole call moves into a task on the worker pool, which obtains the inputs when it first runs
// and answers when it ends. Nobody waits for it.
template <class Function>
bool run_as_task(framework::PageCall& call, Function function) {
    framework::Runtime& runtime = call.app.runtime();
    runtime.spawn([](framework::PageCall owned, Function body) -> framework::Task<void> {
        owned.responder.answer(co_await body(owned));
    }(std::move(call), std::move(function)));
    return true;
}

}  // namespace

bool command_dispatch(framework::PageCall& call) {
    const auto command = match_command(call.command);
    if (!command) return false;
    switch (*command) {
        case Command::kavro_gate_open:
            return run_at_once(call, kavro_gate_open);
        case Command::kavro_gate_show:
            return run_as_call(call, kavro_gate_show);
        case Command::kavro_app_ready:
            return run_as_call(call, kavro_app_ready);
        default:
            // Commands that are not built yet are answered as unknown names.
            return false;
    }
}

}  // namespace kavro::app
