#include "framework/runtime.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace kavro::framework {

namespace {

std::size_t default_worker_count() {
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

constexpr std::size_t default_blocking_threads = 16;

// Waits for the pool's threads to end. A pool must not join itself: when the last owner lets go on one of the
// pool's own threads, the pool is only stopped, and false says it must be ended from elsewhere.
bool join(asio::thread_pool* pool) {
    if (pool == nullptr) return true;
    if (pool->get_executor().running_in_this_thread()) {
        pool->stop();
        return false;
    }
    pool->join();
    return true;
}

// A thread of their own waits for the pools to end and frees them, so that no pool thread is left unjoined.
// Without a thread to be had, they run until the process ends.
void end_elsewhere(asio::thread_pool* workers, asio::thread_pool* blocking) {
    try {
        std::thread([workers, blocking] {
            std::unique_ptr<asio::thread_pool> ending_workers(workers);
            std::unique_ptr<asio::thread_pool> ending_blocking(blocking);
            if (ending_workers) ending_workers->join();
            if (ending_blocking) ending_blocking->join();
        }).detach();
    } catch (const std::system_error&) {
    }
}

}  // namespace

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : worker_count_(workers), blocking_count_(blocking_threads) {}

Runtime::~Runtime() {
    // Neither pool is destroyed before both have ended: a blocking thread may still be handing its result to
    // the worker pool, and a worker may still be posting to the blocking pool.
    const bool workers_ended = join(workers_.get());
    const bool blocking_ended = join(blocking_.get());
    if (!workers_ended || !blocking_ended) {
        end_elsewhere(workers_.release(), blocking_.release());
        return;
    }
    workers_.reset();
    blocking_.reset();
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
