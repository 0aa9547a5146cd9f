// Mint, adopt and forget against the stand-in service and the private Secret Service.
#include "kavro/signin/operations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "kavro/signin/folder.h"
#include "platform/files.h"
#include "secret_service_control.h"
#include "test_env.h"
#include "test_server.h"

namespace kavro::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::recorded_requests;
using test::set_reply;

const std::string token16 = "abcdefghij012345";

class SigninFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::in_sandbox()) GTEST_SKIP() << "needs tests/e2e/sandbox/run";
        test::reset_server();
        ASSERT_TRUE(vault_delete(store));
    }

    void store_record(const std::string& user_id, const std::string& token) {
        ASSERT_TRUE(vault_store(store, shared_record_json(*make_shared_record(user_id, token))));
    }
    std::optional<SharedRecord> stored() { return *read_shared_record(store); }

    template <typename Result>
    struct Logged {
        std::string log;
        Result result;
    };

    // Runs the flow with standard error captured: what it logged, and its result.
    template <typename Flow>
    static auto logged(Flow flow) {
        ::testing::internal::CaptureStderr();
        auto result = flow();
        return Logged<decltype(result)>{::testing::internal::GetCapturedStderr(), std::move(result)};
    }

    TempFolder temp;
    fs::path folder = temp.path() / "signin";
    SigninStore store = make_signin_store(folder);
};

TEST_F(SigninFlowTest, MintWritesTheSharedRecord) {
    const auto run1 = logged([&] { return signin_mint_task(folder, " access-token "); });
    EXPECT_EQ(run1.log, "[kavro-signin] mint: shared record written\n");
    ASSERT_TRUE(run1.result);
    EXPECT_TRUE(*run1.result);
    const auto record = stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->user_id, "user-1");
    EXPECT_EQ(record->refresh_token, "refresh-0123456789-default");
    EXPECT_FALSE(fs::exists(folder / "device.lock"));

    const auto requests = recorded_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], "/api/sso/ticket");
    EXPECT_EQ(requests[0]["headers"]["authorization"], "Bearer  access-token");  // untrimmed at the front
    EXPECT_EQ(requests[1]["path"], "/api/sso/client-session");
    EXPECT_EQ(requests[1]["body"], R"({"ticket":"tkt-0123456789abcdef-default"})");
}

TEST_F(SigninFlowTest, BlankTokenOrTicketFailsWithoutLockOrRequest) {
    const auto run2 = logged([&] { return signin_mint_task(folder, " \t\xE3\x80\x80"); });
    EXPECT_EQ(run2.log, "[kavro-signin] mint: bad-token\n");
    EXPECT_EQ(code_of(run2.result), "bad-token");
    const auto run3 = logged([&] { return signin_adopt_task(folder, ""); });
    EXPECT_EQ(run3.log, "[kavro-signin] adopt: bad-ticket\n");
    EXPECT_EQ(code_of(run3.result), "bad-ticket");
    EXPECT_FALSE(fs::exists(folder));  // no lock was even tried
    EXPECT_TRUE(recorded_requests().empty());
}

TEST_F(SigninFlowTest, FailuresKeepTheStoredRecord) {
    store_record("before", token16);
    struct Case {
        std::string path;
        int status;
        std::string body;
        std::string code;
    };
    const Case cases[] = {
        {"/api/sso/ticket", 401, "", "refused"},
        {"/api/sso/ticket", 500, "", "unavailable"},
        {"/api/sso/ticket", 200, R"({"ticket":"short"})", "bad-reply"},
        {"/api/sso/client-session", 403, "", "refused"},
        {"/api/sso/client-session", 200,
         R"({"user":{"id":")" + std::string(65, 'a') + R"("},"token":"","refreshToken":"abcdefghij012345"})",
         "no-vault"},
        {"/api/sso/client-session", 200, R"({"user":{"id":"u"},"token":"","refreshToken":"abcdefghij01234"})",
         "no-vault"},
    };
    for (const Case& c : cases) {
        test::reset_server();
        set_reply(c.path, c.status, c.body);
        const auto run4 = logged([&] { return signin_mint_task(folder, "tok"); });
        EXPECT_EQ(run4.log, "[kavro-signin] mint: " + c.code + "\n");
        ASSERT_FALSE(run4.result);
        EXPECT_EQ(code_of(run4.result), c.code);
        EXPECT_EQ(stored()->user_id, "before");
        EXPECT_FALSE(fs::exists(folder / "device.lock"));
    }
}

TEST_F(SigninFlowTest, AdoptRedeemsTheTicketUntrimmed) {
    const auto run5 = logged([&] { return signin_adopt_task(folder, " tkt "); });
    EXPECT_EQ(run5.log, "[kavro-signin] adopt: shared record written\n");
    ASSERT_TRUE(run5.result);
    const auto requests = recorded_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["body"], R"({"ticket":" tkt "})");
    EXPECT_EQ(stored()->user_id, "user-1");

    set_reply("/api/sso/client-session", 401, "");
    const auto run6 = logged([&] { return signin_adopt_task(folder, "tkt"); });
    EXPECT_EQ(run6.log, "[kavro-signin] adopt: refused\n");
}

TEST_F(SigninFlowTest, MintWhileAnotherHoldsTheLockIsBusy) {
    ASSERT_TRUE(prepare_signin_dir(folder));
    ASSERT_TRUE(platform::write_small_file(folder / "device.lock", "1"));
    const auto run7 = logged([&] { return signin_mint_task(folder, "tok"); });
    EXPECT_EQ(run7.log, "[kavro-signin] mint: busy\n");
    EXPECT_EQ(code_of(run7.result), "busy");
    EXPECT_TRUE(recorded_requests().empty());
    EXPECT_TRUE(fs::exists(folder / "device.lock"));  // someone else's: left alone
}

TEST_F(SigninFlowTest, ForgetRemovesTheRecordAndTellsTheService) {
    store_record("u1", "refresh-token-stored");
    const auto run8 = logged([&] { return signin_forget_task(folder); });
    EXPECT_EQ(run8.log, "[kavro-signin] forget: record removed\n");
    ASSERT_TRUE(run8.result);
    EXPECT_TRUE(*run8.result);
    EXPECT_FALSE(stored());
    const auto requests = recorded_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/api/auth/logout");
    EXPECT_EQ(requests[0]["body"], R"({"everywhere":true,"refreshToken":"refresh-token-stored"})");
    EXPECT_GT(read_signed_out_at(folder), 0);
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

TEST_F(SigninFlowTest, ForgetWithoutAValidRecord) {
    const auto run9 = logged([&] { return signin_forget_task(folder); });
    EXPECT_EQ(run9.log, "[kavro-signin] forget: no record\n");
    EXPECT_FALSE(*run9.result);
    const TimeMillis first = read_signed_out_at(folder);
    EXPECT_GT(first, 0);

    ASSERT_TRUE(vault_store(store, "not a record"));
    const auto run10 = logged([&] { return signin_forget_task(folder); });
    EXPECT_EQ(run10.log, "[kavro-signin] forget: no record\n");
    EXPECT_FALSE(*run10.result);
    EXPECT_FALSE(*vault_read_text(store));  // the damaged entry is deleted
    EXPECT_GT(read_signed_out_at(folder), first);
    EXPECT_TRUE(recorded_requests().empty());  // no logout without a record
}

TEST_F(SigninFlowTest, ForgetWhenTheServiceFails) {
    store_record("u1", token16);
    set_reply("/api/auth/logout", 500, "");
    EXPECT_TRUE(*signout_shared(store));
    EXPECT_FALSE(stored());
}

TEST_F(SigninFlowTest, MarkerAlwaysGrows) {
    ASSERT_TRUE(prepare_signin_dir(folder));
    const TimeMillis future = now_millis() + 3600000;
    ASSERT_TRUE(write_signed_out_at(folder, future));
    ASSERT_TRUE(signout_shared(store));
    EXPECT_EQ(read_signed_out_at(folder), future + 1);
    ASSERT_TRUE(signout_shared(store));
    EXPECT_EQ(read_signed_out_at(folder), future + 2);
    EXPECT_EQ(*platform::read_small_file(folder / "signed-out-at"), std::to_string(future + 2));

    // The largest value cannot grow: it stays rather than wrapping round to the smallest.
    ASSERT_TRUE(write_signed_out_at(folder, INT64_MAX));
    ASSERT_TRUE(signout_shared(store));
    EXPECT_EQ(read_signed_out_at(folder), INT64_MAX);
}

TEST_F(SigninFlowTest, SlowMintEndsBeforeItsLockGoesStale) {
    // Each call of the mint takes 7.5 s to its head and 7.5 s more for its body: within each request's own
    // limits, but 30 s in all, past the 20 s after which another program takes the lock over as stale.
    store_record("before", token16);
    set_reply("/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef-slow"})", 7500, 7500);
    set_reply("/api/sso/client-session", 200,
              R"({"user":{"id":"slow"},"token":"a","refreshToken":"refresh-0123456789-slow"})", 7500, 7500);
    std::string mint_code;
    std::jthread mint([&] { mint_code = code_of(signin_mint_task(folder, "tok")); });
    for (int i = 0; i < 500 && !fs::exists(folder / "device.lock"); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(folder / "device.lock"));

    // Another program signs out as soon as it gets the lock, whether released or taken over as stale.
    SigninStore other = make_signin_store(folder);
    std::expected<bool, SigninFailure> signed_out = std::unexpected(SigninFailure::busy());
    for (int i = 0; i < 20 && !signed_out; ++i) signed_out = signout_shared(other);
    mint.join();
    ASSERT_TRUE(signed_out) << code_of(signed_out);
    EXPECT_TRUE(*signed_out);
    // The mint gave up in time, as with a service that does not answer, and the sign-out stands.
    EXPECT_EQ(mint_code, "unavailable");
    EXPECT_FALSE(stored());
}

TEST_F(SigninFlowTest, MintStuckInTheStoreWriteEndsBeforeItsLockGoesStale) {
    // The service answers at once, but the Secret Service answers nothing: the mint sits in its store write
    // while it holds the lock.
    const test::StalledSecretService stalled;
    ASSERT_TRUE(stalled.stalled());
    const auto started = std::chrono::steady_clock::now();
    const std::string code = code_of(signin_mint_task(folder, "tok"));
    const auto took = std::chrono::steady_clock::now() - started;
    // Cut as an unreachable store is, and done (its lock removed) before another program could take the lock
    // over as stale and start a change of its own.
    EXPECT_EQ(code, "no-vault");
    EXPECT_LT(took, lock_stale_age);
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
    EXPECT_EQ(recorded_requests().size(), 2u);
}

}  // namespace
}  // namespace kavro::signin
