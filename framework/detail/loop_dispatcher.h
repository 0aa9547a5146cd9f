// Carries work from any thread to the event-loop thread, and its result back.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "framework/result.h"

namespace kavro::framework::detail {

inline constexpr const char* loop_gone_text = "the event loop is not running";

class LoopDispatcher : public std::enable_shared_from_this<LoopDispatcher> {
  public:
    // Between open and close the loop runs on the thread that called open.
    void open();
    // Work still queued is abandoned: its waiters get loop_gone_text. Later work is refused.
    void close();

    bool on_loop_thread() const;
    // Between open and close.
    bool is_open() const;

    // Runs `run` on the loop thread: at once when already there, else queued. When the loop goes away first,
    // `abandon` runs instead (on the closing thread). False, and nothing runs, when the loop is not open.
    bool invoke(std::function<void()> run, std::function<void()> abandon = {});
    // Always queued, even from the loop thread.
    bool defer(std::function<void()> run, std::function<void()> abandon = {});

    // Runs fn on the loop thread and waits for its result.
    template <class R>
    Result<R> call(std::function<Result<R>()> fn) {
        if (on_loop_thread()) return fn();
        auto promise = std::make_shared<std::promise<Result<R>>>();
        auto future = promise->get_future();
        bool queued = invoke([fn = std::move(fn), promise] { promise->set_value(fn()); },
                             [promise] { promise->set_value(std::unexpected(std::string(loop_gone_text))); });
        if (!queued) return std::unexpected(std::string(loop_gone_text));
        return future.get();
    }

  private:
    struct Work;
    bool enqueue(std::function<void()> run, std::function<void()> abandon);
    static int dispatch(void* data);

    mutable std::mutex mutex_;
    bool open_ = false;
    std::thread::id loop_thread_;
    std::unordered_set<std::shared_ptr<Work>> pending_;
};

}  // namespace kavro::framework::detail
