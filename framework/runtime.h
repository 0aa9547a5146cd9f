// The asynchronous runtime: a worker pool for command tasks and a separate pool for blocking work.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

namespace kavro::framework {

template <class T = void>
using Task = asio::awaitable<T>;

// Both pools are created on first use. A task awaits blocking work with `co_await runtime.run_blocking(fn)`:
// fn runs on the blocking pool while the task's worker is free for other tasks, and the task resumes on the
// worker pool with fn's result. An exception escaping a task or fn ends that task only.
class Runtime {
  public:
    Runtime() = default;
    // Pool sizes; zero picks the default (the machine's threads, at least 2; 16 blocking threads).
    Runtime(std::size_t workers, std::size_t blocking_threads);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();  // waits for the pools' threads

    // Starts a task on the worker pool without waiting for it.
    void spawn(Task<void> task);

    // fn must be a named callable, which is copied: g++ 12 destroys a lambda written in place inside a
    // co_await expression twice, so such a call must not compile.
    template <class F, class R = std::invoke_result_t<F&>>
    Task<R> run_blocking(const F& fn);
    template <class F>
    requires(!std::is_lvalue_reference_v<F>) void run_blocking(F&& fn) = delete;

    asio::thread_pool& workers();
    asio::thread_pool& blocking_pool();

  private:
    std::size_t worker_count_ = 0;
    std::size_t blocking_count_ = 0;
    std::once_flag workers_once_;
    std::once_flag blocking_once_;
    std::unique_ptr<asio::thread_pool> workers_;
    std::unique_ptr<asio::thread_pool> blocking_;
};

template <class F, class R>
Task<R> Runtime::run_blocking(const F& callable) {
    F fn = callable;
    auto& pool = blocking_pool();
    if constexpr (std::is_void_v<R>) {
        co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr)>(
            [&pool](auto handler, F work) {
                asio::post(pool, [handler = std::move(handler), work = std::move(work)]() mutable {
                    std::exception_ptr failure;
                    try {
                        work();
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    auto executor = asio::get_associated_executor(handler);
                    asio::dispatch(executor,
                                   [handler = std::move(handler), failure = std::move(failure)]() mutable {
                                       std::move(handler)(std::move(failure));
                                   });
                });
            },
            asio::use_awaitable, std::move(fn));
    } else {
        std::optional<R> result = co_await asio::async_initiate<decltype(asio::use_awaitable),
                                                                void(std::exception_ptr, std::optional<R>)>(
            [&pool](auto handler, F work) {
                asio::post(pool, [handler = std::move(handler), work = std::move(work)]() mutable {
                    std::exception_ptr failure;
                    std::optional<R> value;
                    try {
                        value.emplace(work());
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    auto executor = asio::get_associated_executor(handler);
                    asio::dispatch(executor, [handler = std::move(handler), failure = std::move(failure),
                                              value = std::move(value)]() mutable {
                        std::move(handler)(std::move(failure), std::move(value));
                    });
                });
            },
            asio::use_awaitable, std::move(fn));
        co_return std::move(*result);
    }
}

}  // namespace kavro::framework
