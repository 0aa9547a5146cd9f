#include "framework/runtime.h"

#include <algorithm>
#include <thread>

namespace kavro::framework {

namespace {

std::size_t default_worker_count() {
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

constexpr std::size_t default_blocking_threads = 16;

// A pool must not join itself: when the last owner lets go on one of the pool's own threads, the pool is
// stopped and left to the process's end instead.
void finish(std::unique_ptr<asio::thread_pool>& pool) {
    if (!pool) return;
    if (pool->get_executor().running_in_this_thread()) {
        pool->stop();
        (void)pool.release();
        return;
    }
    pool->join();
    pool.reset();
}

}  // namespace

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : worker_count_(workers), blocking_count_(blocking_threads) {}

Runtime::~Runtime() {
    finish(workers_);
    finish(blocking_);
}

void Runtime::spawn(Task<void> task) {
    asio::co_spawn(workers(), std::move(task), asio::detached);
}

asio::thread_pool& Runtime::workers() {
    std::call_once(workers_once_, [this] {
        workers_ =
            std::make_unique<asio::thread_pool>(worker_count_ ? worker_count_ : default_worker_count());
    });
    return *workers_;
}

asio::thread_pool& Runtime::blocking_pool() {
    std::call_once(blocking_once_, [this] {
        blocking_ =
            std::make_unique<asio::thread_pool>(blocking_count_ ? blocking_count_ : default_blocking_threads);
    });
    return *blocking_;
}

}  // namespace kavro::framework
