// A thread with a stack size of our choosing, joined at once.
#pragma once

#include <cstddef>
#include <functional>

namespace kavro::app {

inline constexpr std::size_t context_thread_stack_bytes = std::size_t{8} * 1024 * 1024;

// Runs body on a new thread with the given stack size and waits for it to end. False when the thread could
// not be created; body has then not run.
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace kavro::app
