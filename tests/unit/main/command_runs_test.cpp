// Tasks of the dispatch: each call moves into its own task, is answered once, and the answers come in the
// order the tasks end. The work is the test's own, so that the first task can be held until the second has
// answered.
#include "src/main/command_runs.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "framework/application.h"
#include "framework/page_api_script.h"

namespace kavro::app {
namespace {

struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> seen;

    framework::Responder responder_for(std::string name) {
        return framework::Responder([this, name](framework::CommandResult result) {
            std::lock_guard lock(mutex);
            seen.push_back(name + "=" + (result ? result->dump() : "error:" + result.error()));
            changed.notify_all();
        });
    }
    std::vector<std::string> wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return seen.size() >= count; });
        return seen;
    }
};

TEST(CommandRuns, TasksAnswerOnceEachInTheOrderTheyEnd) {
    auto context = manifest::build_application_context({}, {kavro::framework::page_api_script()});
    ASSERT_TRUE(context.has_value());
    framework::Application app(std::move(*context), nullptr, nullptr);
    Answers answers;
    std::promise<void> second_answered;
    auto release_first = second_answered.get_future().share();

    const auto call = [&](std::string name) {
        return framework::PageCall{name,         nlohmann::json::object(),   std::nullopt, {},
                                   app.handle(), answers.responder_for(name)};
    };
    // The first task waits on the blocking pool until the second has answered.
    const auto slow =
        [release_first](const framework::PageCall& c) -> framework::Task<framework::CommandResult> {
        const auto wait_for_release = [release_first] { release_first.wait(); };
        co_await c.app.runtime().run_blocking(wait_for_release);
        co_return nlohmann::json("first");
    };
    const auto quick = [](const framework::PageCall&) -> framework::Task<framework::CommandResult> {
        co_return std::unexpected(std::string("second failed"));
    };

    auto first = call("first");
    auto second = call("second");
    EXPECT_TRUE(run_as_task(first, slow));
    EXPECT_TRUE(run_as_task(second, quick));
    EXPECT_FALSE(first.responder.can_answer());  // the calls moved into their tasks
    EXPECT_EQ(answers.wait_for(1), std::vector<std::string>{"second=error:second failed"});
    second_answered.set_value();
    EXPECT_EQ(answers.wait_for(2),
              (std::vector<std::string>{"second=error:second failed", "first=\"first\""}));
}

TEST(CommandRuns, AtOnceAnswersBeforeReturning) {
    auto context = manifest::build_application_context({}, {kavro::framework::page_api_script()});
    ASSERT_TRUE(context.has_value());
    framework::Application app(std::move(*context), nullptr, nullptr);
    Answers answers;
    framework::PageCall call{"now",        nlohmann::json::object(),    std::nullopt, {},
                             app.handle(), answers.responder_for("now")};
    EXPECT_TRUE(
        run_at_once(call, [](const framework::PageCall&) -> framework::CommandResult { return nullptr; }));
    EXPECT_EQ(answers.seen, std::vector<std::string>{"now=null"});
}

}  // namespace
}  // namespace kavro::app
