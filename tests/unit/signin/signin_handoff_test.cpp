// The start-time hand-off on its own, in the test sandbox: what it keeps of the marker, the codes that need
// the service to be gone or the store to be unusable, and a stored text that is no record.
#include "src/signin/handoff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kavro/signin/folder.h"
#include "kavro/signin/record.h"
#include "kavro/signin/store.h"
#include "src/signin/last_signed_out.h"
#include "tests/unit/shared-signin/test_env.h"
#include "tests/unit/shared-signin/test_server.h"

namespace kavro::signin {
namespace {

namespace fs = std::filesystem;

const std::string start = "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9";

// Each case runs in a process of its own, so the process-wide last marker starts at 0.
class Handoff : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::in_sandbox()) GTEST_SKIP() << "needs tests/e2e/sandbox/run";
        ASSERT_EQ(last_signed_out_at(), 0);
    }

    void write_file(const std::string& name, const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder / name) << text;
    }

    // The hand-off's first address and its log.
    std::pair<std::string, std::string> hand_off() {
        ::testing::internal::CaptureStderr();
        std::string first = start_handoff(start);
        return {first, ::testing::internal::GetCapturedStderr()};
    }

    TempFolder temp;
    fs::path folder = temp.path() / "signin";
    ScopedEnv dir{"KAVRO_SIGNIN_DIR", folder.string()};
    ScopedEnv on{"KAVRO_SHARED_SIGNIN", std::nullopt};
    SigninStore store = make_signin_store(folder);
};

TEST_F(Handoff, SwitchedOffTouchesNothing) {
    ScopedEnv off("KAVRO_SHARED_SIGNIN", "0");
    write_file("signed-out-at", "42");
    const auto [first, log] = hand_off();
    EXPECT_EQ(first, start);
    EXPECT_EQ(log, "[kavro-signin] start: off\n");
    EXPECT_EQ(last_signed_out_at(), 0);
}

TEST_F(Handoff, MarkerIsTakenBeforeTheLockIsTried) {
    write_file("signed-out-at", " 42\n");
    write_file("device.lock", "4242");  // another program's fresh lock
    const auto [first, log] = hand_off();
    EXPECT_EQ(first, start);
    EXPECT_EQ(log, "[kavro-signin] start: own sign-in (busy)\n");
    EXPECT_EQ(last_signed_out_at(), 42);
    EXPECT_TRUE(fs::exists(folder / "device.lock")) << "another program's lock is left alone";
}

TEST_F(Handoff, StoredTextThatIsNoRecordSendsNothing) {
    test::reset_server();
    ASSERT_TRUE(vault_store(store, R"({"v":2,"user_id":"u1","refresh_token":"abcdefghij012345"})"));
    const auto [first, log] = hand_off();
    EXPECT_EQ(first, start);
    EXPECT_EQ(log, "[kavro-signin] start: own sign-in (no-record)\n");
    EXPECT_TRUE(test::recorded_requests().empty());
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

TEST_F(Handoff, SlowServiceEndsBeforeTheLockLooksStale) {
    // 7.5 s to each reply's head and 7.5 s more for its body: within each request's own limits, but 30 s for
    // the two, past the 20 s after which another program would take the lock over.
    test::reset_server();
    ASSERT_TRUE(vault_store(store, shared_record_json(*make_shared_record("u1", "refresh-0123456789-old"))));
    test::set_reply("/api/auth/refresh", 200, R"({"token":"a","refreshToken":"refresh-0123456789-new"})",
                    7500, 7500);
    test::set_reply("/api/sso/ticket", 200, R"({"ticket":"tkt-0123456789abcdef-slow"})", 7500, 7500);
    const auto [first, log] = hand_off();
    EXPECT_EQ(first, start);
    EXPECT_EQ(log, "[kavro-signin] start: own sign-in (offline)\n");
    EXPECT_EQ((*read_shared_record(store))->refresh_token, "refresh-0123456789-old");
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

TEST(HandoffNoServer, ServiceDownIsOfflineAndTheRecordStays) {
    if (std::getenv("KAVRO_SANDBOX_NO_SERVER") == nullptr) GTEST_SKIP() << "needs run --no-server";
    TempFolder temp;
    ScopedEnv dir("KAVRO_SIGNIN_DIR", (temp.path() / "signin").string());
    SigninStore store = make_signin_store(temp.path() / "signin");
    const std::string text = shared_record_json(*make_shared_record("u1", "abcdefghij012345"));
    ASSERT_TRUE(vault_store(store, text));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(start_handoff(start), start);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[kavro-signin] start: own sign-in (offline)\n");
    EXPECT_EQ(*vault_read_text(store), text);
    EXPECT_FALSE(fs::exists(temp.path() / "signin" / "device.lock"));
}

TEST(HandoffNoVault, StoreThatCannotBeReadIsNoVault) {
    if (std::getenv("KAVRO_SANDBOX_NO_SECRETS") == nullptr) GTEST_SKIP() << "needs run --no-secrets";
    TempFolder temp;
    ScopedEnv dir("KAVRO_SIGNIN_DIR", (temp.path() / "signin").string());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(start_handoff(start), start);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[kavro-signin] start: own sign-in (no-vault)\n");
    EXPECT_FALSE(fs::exists(temp.path() / "signin" / "device.lock"));
}

}  // namespace
}  // namespace kavro::signin
