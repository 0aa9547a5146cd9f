#include "framework/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace kavro::framework {
namespace {

using namespace std::chrono_literals;

// Generous bound that only keeps a broken runtime from hanging the suite; no timing is asserted.
constexpr auto hang_limit = 60s;

TEST(Runtime, BlockingWorkDoesNotHoldAWorker) {
    Runtime runtime(1, 2);  // one worker: a held worker would deadlock the two tasks below
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<std::string> first_result;
    std::promise<void> second_ran;

    runtime.spawn(
        [](Runtime& rt, std::shared_future<void> gate, std::promise<std::string>& out) -> Task<void> {
            const auto wait_for_gate = [gate] {
                gate.wait();
                return std::string("from the blocking pool");
            };
            std::string value = co_await rt.run_blocking(wait_for_gate);
            out.set_value(value);
        }(runtime, released, first_result));
    runtime.spawn([](std::promise<void>& ran, std::promise<void>& open) -> Task<void> {
        ran.set_value();
        open.set_value();  // only reachable while the first task waits without its worker
        co_return;
    }(second_ran, release));

    auto result = first_result.get_future();
    ASSERT_EQ(result.wait_for(hang_limit), std::future_status::ready);
    EXPECT_EQ(result.get(), "from the blocking pool");
}

TEST(Runtime, ResumesOnTheWorkerPool) {
    Runtime runtime(2, 2);
    std::promise<bool> on_workers;
    runtime.spawn([](Runtime& rt, std::promise<bool>& out) -> Task<void> {
        const auto where = [&rt] {
            return rt.blocking_pool().get_executor().running_in_this_thread() &&
                   !rt.workers().get_executor().running_in_this_thread();
        };
        bool blocking_elsewhere = co_await rt.run_blocking(where);
        out.set_value(blocking_elsewhere && rt.workers().get_executor().running_in_this_thread());
    }(runtime, on_workers));
    auto result = on_workers.get_future();
    ASSERT_EQ(result.wait_for(hang_limit), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

TEST(Runtime, BlockingFailureReachesTheTask) {
    Runtime runtime;
    std::promise<std::string> caught;
    runtime.spawn([](Runtime& rt, std::promise<std::string>& out) -> Task<void> {
        try {
            const auto broken = []() -> int { throw std::runtime_error("broken"); };
            co_await rt.run_blocking(broken);
            out.set_value("no failure");
        } catch (const std::exception& failure) {
            out.set_value(failure.what());
        }
    }(runtime, caught));
    auto result = caught.get_future();
    ASSERT_EQ(result.wait_for(hang_limit), std::future_status::ready);
    EXPECT_EQ(result.get(), "broken");
}

TEST(Runtime, VoidBlockingWork) {
    Runtime runtime;
    std::promise<int> done;
    runtime.spawn([](Runtime& rt, std::promise<int>& out) -> Task<void> {
        int value = 0;
        const auto set_value = [&value] { value = 42; };
        co_await rt.run_blocking(set_value);
        out.set_value(value);
    }(runtime, done));
    auto result = done.get_future();
    ASSERT_EQ(result.wait_for(hang_limit), std::future_status::ready);
    EXPECT_EQ(result.get(), 42);
}

TEST(Runtime, EndsOnlyOnceBlockingWorkHasHandedBack) {
    // The task's answer can reach the waiting thread while the blocking thread is still handing the result
    // to the worker pool; the runtime then ends at once. Many rounds give the race its chances (a thread
    // checker sees a pool destroyed under a blocking thread).
    for (int round = 0; round < 200; ++round) {
        std::promise<int> done;
        auto result = done.get_future();
        {
            Runtime runtime(1, 1);
            runtime.spawn([](Runtime& rt, std::promise<int>& out) -> Task<void> {
                const auto answer = [] { return 7; };
                out.set_value(co_await rt.run_blocking(answer));
            }(runtime, done));
            ASSERT_EQ(result.wait_for(hang_limit), std::future_status::ready);
        }
        EXPECT_EQ(result.get(), 7);
    }
}

// Says when the pool it was added to is destroyed: a service ends with its pool.
class PoolEndWatch : public asio::execution_context::service {
  public:
    static inline asio::execution_context::id id;
    PoolEndWatch(asio::execution_context& pool, std::promise<void>& destroyed)
        : service(pool), destroyed_(destroyed) {}
    PoolEndWatch(const PoolEndWatch&) = delete;
    PoolEndWatch& operator=(const PoolEndWatch&) = delete;
    ~PoolEndWatch() override { destroyed_.set_value(); }

  private:
    void shutdown() override {}
    std::promise<void>& destroyed_;
};

TEST(Runtime, LastOwnerOnItsOwnWorkerStillEndsAndFreesThePools) {
    // A task can hold the last owner of the runtime (through the application it runs for). The pool cannot
    // join itself there, yet both pools must still end, their threads joined and their memory freed.
    auto runtime = std::make_shared<Runtime>(1, 1);
    std::promise<void> go;
    std::promise<void> ended;
    std::promise<void> workers_destroyed;
    std::promise<void> blocking_destroyed;
    Runtime& runner = *runtime;
    asio::make_service<PoolEndWatch>(runner.workers(), workers_destroyed);
    asio::make_service<PoolEndWatch>(runner.blocking_pool(), blocking_destroyed);
    runner.spawn([](std::shared_ptr<Runtime> owner, std::shared_future<void> start,
                    std::promise<void>& out) -> Task<void> {
        start.wait();
        const auto nothing = [] {};
        co_await owner->run_blocking(nothing);
        owner.reset();
        out.set_value();
    }(std::move(runtime), go.get_future().share(), ended));
    go.set_value();
    ASSERT_EQ(ended.get_future().wait_for(hang_limit), std::future_status::ready);
    EXPECT_EQ(blocking_destroyed.get_future().wait_for(hang_limit), std::future_status::ready);
    EXPECT_EQ(workers_destroyed.get_future().wait_for(hang_limit), std::future_status::ready);
}

}  // namespace
}  // namespace kavro::framework
