/*
 * Checks that a command gets one answer however its responder is used: answered twice, dropped,
 * moved or raced by threads. Each test takes a responder from a local recorder, acts on it, then
 * reads the recorder's list. The recorder must outlive its responders, since their callback writes
 * into it through a plain pointer.
 */
#include "framework/responder.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace kavro::framework {
namespace {

// Records every answer delivered.
struct Answers {
    std::mutex mutex;
    std::vector<CommandResult> received;

    Responder responder() {
        // The lock lets answers come from several threads at once; the tests read the list without
        // it, once the answering is over.
        return Responder([this](CommandResult result) {
            std::lock_guard lock(mutex);
            received.push_back(std::move(result));
        });
    }
};

TEST(Responder, AnswersExactlyOnce) {
    Answers answers;
    {
        auto responder = answers.responder();
        EXPECT_TRUE(responder.can_answer());
        EXPECT_TRUE(responder.resolve({{"a", 1}}));
        EXPECT_FALSE(responder.can_answer());
        EXPECT_FALSE(responder.reject("late"));
        EXPECT_FALSE(responder.resolve(nullptr));
    }  // dropping an answered responder sends nothing more
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_EQ(answers.received[0].value(), (nlohmann::json{{"a", 1}}));
}

TEST(Responder, RejectsWithThePlainText) {
    Answers answers;
    answers.responder().reject("kavro_window_ctl: unknown op");
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_EQ(answers.received[0].error(), "kavro_window_ctl: unknown op");
}

TEST(Responder, DroppedUnansweredRejects) {
    Answers answers;
    { auto responder = answers.responder(); }
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_EQ(answers.received[0].error(), unanswered_text);
}

TEST(Responder, MovingKeepsOneAnswer) {
    Answers answers;
    auto first = answers.responder();
    Responder second = std::move(first);
    EXPECT_FALSE(first.can_answer());
    EXPECT_FALSE(first.resolve(1));
    Responder third = answers.responder();
    // Two answers result: the assignment rejects the call third held, giving entry 0, and the call
    // that began in first is resolved with 2 as entry 1.
    third = std::move(second);  // third's own call is dropped unanswered
    EXPECT_TRUE(third.resolve(2));
    ASSERT_EQ(answers.received.size(), 2u);
    EXPECT_EQ(answers.received[0].error(), unanswered_text);
    EXPECT_EQ(answers.received[1].value(), 2);
}

TEST(Responder, RacingThreadsAnswerOnce) {
    for (int round = 0; round < 50; ++round) {
        Answers answers;
        auto responder = answers.responder();
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&responder, i] { responder.resolve(i); });
        }
        // Joined before the count is read, so a second answer from a slower thread would already
        // be in the list.
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(answers.received.size(), 1u);
    }
}

}  // namespace
}  // namespace kavro::framework
