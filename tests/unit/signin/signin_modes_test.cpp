// The command-line sign-in modes, run as a black box: the built program inside the sandbox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kavro/signin/folder.h"
#include "kavro/signin/store.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/unit/shared-signin/test_env.h"
#include "tests/unit/shared-signin/test_server.h"

#ifndef KAVRO_PROGRAM
#error "KAVRO_PROGRAM must name the built program"
#endif

namespace kavro::signin {
namespace {

namespace fs = std::filesystem;

// What one run of the program left behind. The exit code stays -1 when the program could not be
// run or ended without an exit code, so it matches none of the expected codes.
struct ModeRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Gives each case a new folder and a store without a record. The test and the program it starts
// work on the same folder and store: the test prepares them directly, runs a mode, then reads back
// what the mode changed.
class SigninModes : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip returns from SetUp, so outside the sandbox neither the server nor the store is
        // touched. The checks must stay ahead of the two calls at the end.
        if (!test::in_sandbox()) GTEST_SKIP() << "needs tests/e2e/sandbox/run";
        if (std::getenv("KAVRO_SANDBOX_NO_SECRETS") != nullptr) GTEST_SKIP() << "needs a Secret Service";
        if (std::getenv("KAVRO_SANDBOX_NO_SERVER") != nullptr) GTEST_SKIP() << "needs the platform server";
        test::reset_server();
        ASSERT_TRUE(vault_delete(store));
    }

    ModeRun run(std::vector<std::string> arguments) {
        // The program inherits the folder through the environment, so the override has to last
        // until the run is over. It is undone when this method returns.
        ScopedEnv dir("KAVRO_SIGNIN_DIR", folder.string());
        auto result = platform::run_process({.program = KAVRO_PROGRAM,
                                             .arguments = std::move(arguments),
                                             .input = platform::InputMode::empty,
                                             .output = platform::OutputMode::capture,
                                             .error = platform::OutputMode::capture});
        EXPECT_TRUE(result);
        // EXPECT_TRUE records the failure but does not leave the method, so the result must not be
        // read here. The default ModeRun makes the caller's exit code check fail as well.
        if (!result) return {};
        return {result->status.code.value_or(-1), result->output, result->error};
    }

    void store_record() {
        ASSERT_TRUE(
            vault_store(store, shared_record_json(*make_shared_record("u1", "refresh-token-stored"))));
    }

    // Members are initialised in this order, and each one needs the one before it. Only the
    // temporary folder itself is created: "signin" below it is missing until a mode or a case
    // makes it.
    TempFolder temp;
    fs::path folder = temp.path() / "signin";
    SigninStore store = make_signin_store(folder);
};

TEST_F(SigninModes, WithoutARecord) {
    ModeRun state = run({"--kavro-signin-state"});
    EXPECT_EQ(state.exit_code, 0);
    EXPECT_EQ(state.out, "shared sign-in: signed out\n");
    EXPECT_EQ(state.err, "");
    EXPECT_FALSE(fs::exists(folder));  // the state mode writes nothing

    // Signing out without a record still succeeds and still writes the marker, but there is no
    // token to send, so the server hears nothing.
    ModeRun signout = run({"--kavro-signout"});
    EXPECT_EQ(signout.exit_code, 0);
    EXPECT_EQ(signout.out, "shared sign-in: signed out (no record)\n");
    EXPECT_EQ(signout.err, "");
    EXPECT_GT(read_signed_out_at(folder), 0);
    EXPECT_TRUE(test::recorded_requests().empty());
}

TEST_F(SigninModes, WithARecord) {
    store_record();
    // The address in front shows that the switch is found behind other arguments.
    ModeRun state = run({"https://app.kavro.ir/x", "--kavro-signin-state"});
    EXPECT_EQ(state.exit_code, 0);
    EXPECT_EQ(state.out, "shared sign-in: signed in\n");

    ASSERT_TRUE(prepare_signin_dir(folder));
    // An old marker is planted so that the check for more than 100 below proves it was replaced. A
    // check against 0 would pass with the old one still there.
    ASSERT_TRUE(write_signed_out_at(folder, 100));
    ModeRun signout = run({"--kavro-signout"});
    EXPECT_EQ(signout.exit_code, 0);
    EXPECT_EQ(signout.out, "shared sign-in: signed out (record removed)\n");
    EXPECT_EQ(signout.err, "");
    // The outer result is the read itself, the inner one the record: false here means a store that
    // was read and found empty.
    EXPECT_FALSE(*read_shared_record(store));
    EXPECT_GT(read_signed_out_at(folder), 100);
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
    const auto requests = test::recorded_requests();
    // The count covers both runs, so the state mode sent nothing and the sign-out sent one request
    // with the stored token.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["body"], R"({"everywhere":true,"refreshToken":"refresh-token-stored"})");
}

TEST_F(SigninModes, ServiceFailingStillSignsOut) {
    store_record();
    // The refused logout changes neither the exit code nor the output: removing the local record
    // does not depend on the service's answer.
    test::set_reply("/api/auth/logout", 503, "down");
    ModeRun signout = run({"--kavro-signout"});
    EXPECT_EQ(signout.exit_code, 0);
    EXPECT_EQ(signout.out, "shared sign-in: signed out (record removed)\n");
    EXPECT_FALSE(*read_shared_record(store));
}

TEST_F(SigninModes, LockHeldElsewhereIsBusy) {
    store_record();
    ASSERT_TRUE(prepare_signin_dir(folder));
    // A lock file that this run did not create makes the sign-out give up with code 2. It must
    // then leave both the record and the foreign lock as they were.
    ASSERT_TRUE(platform::write_small_file(folder / "device.lock", "12345"));
    ModeRun signout = run({"--kavro-signout"});
    EXPECT_EQ(signout.exit_code, 2);
    EXPECT_EQ(signout.out, "");
    EXPECT_EQ(signout.err, "shared sign-in: sign-out failed (busy)\n");
    EXPECT_TRUE(*read_shared_record(store));
    EXPECT_TRUE(fs::exists(folder / "device.lock"));
}

TEST_F(SigninModes, BothSwitchesOnlyAsk) {
    store_record();
    ScopedEnv off("KAVRO_SHARED_SIGNIN", "0");  // the modes do not look at the switch
    // Asking wins although the sign-out switch comes first, so the record stays and no request is
    // sent.
    ModeRun both = run({"--kavro-signout", "x", "--kavro-signin-state"});
    EXPECT_EQ(both.exit_code, 0);
    EXPECT_EQ(both.out, "shared sign-in: signed in\n");
    EXPECT_TRUE(*read_shared_record(store));
    EXPECT_TRUE(test::recorded_requests().empty());

    // The override is still in force here, so this shows that the sign-out ignores the switch too.
    ModeRun signout = run({"--kavro-signout"});
    EXPECT_EQ(signout.out, "shared sign-in: signed out (record removed)\n");
}

// Replaces the base SetUp without calling it, because that one skips in this very environment and
// its server reset would throw.
class SigninModesNoServer : public SigninModes {
  protected:
    void SetUp() override {
        if (std::getenv("KAVRO_SANDBOX_NO_SERVER") == nullptr) GTEST_SKIP() << "needs run --no-server";
        ASSERT_TRUE(vault_delete(store));
    }
};

TEST_F(SigninModesNoServer, PlatformUnreachableStillSignsOut) {
    store_record();
    ModeRun state = run({"--kavro-signin-state"});
    EXPECT_EQ(state.out, "shared sign-in: signed in\n");
    ModeRun signout = run({"--kavro-signout"});
    EXPECT_EQ(signout.exit_code, 0);
    EXPECT_EQ(signout.out, "shared sign-in: signed out (record removed)\n");
    EXPECT_EQ(signout.err, "");
    EXPECT_FALSE(*read_shared_record(store));
    // The marker is written even though the platform could not be told.
    EXPECT_GT(read_signed_out_at(folder), 0);
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

// Leaves out the base SetUp, which skips without a Secret Service. The store is not cleared
// either, since that would fail here.
class SigninModesNoVault : public SigninModes {
  protected:
    void SetUp() override {
        if (std::getenv("KAVRO_SANDBOX_NO_SECRETS") == nullptr) GTEST_SKIP() << "needs run --no-secrets";
    }
};

// The two modes treat an unusable store differently: the state mode reports signed out with code
// 0, while the sign-out fails with code 2 because it cannot remove a record.
TEST_F(SigninModesNoVault, StateIsSignedOutSignOutFails) {
    ModeRun state = run({"--kavro-signin-state"});
    EXPECT_EQ(state.exit_code, 0);
    EXPECT_EQ(state.out, "shared sign-in: signed out\n");
    EXPECT_EQ(state.err, "");
    ModeRun signout = run({"--kavro-signout"});
    EXPECT_EQ(signout.exit_code, 2);
    EXPECT_EQ(signout.out, "");
    EXPECT_EQ(signout.err, "shared sign-in: sign-out failed (no-vault)\n");
    // A failed sign-out must leave no marker; 0 is the reading without one.
    EXPECT_EQ(read_signed_out_at(folder), 0);
}

}  // namespace
}  // namespace kavro::signin
