// The forget operation as the forget commands run it: off the calling thread, with the switch honoured first.
#include "src/signin/vault_task.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>

namespace kavro::signin {
namespace {

// Runs the coroutine on a small runtime and blocks until its result arrives through the promise,
// so the cases can stay plain synchronous code.
std::expected<bool, std::string> run_vault_task() {
    framework::Runtime runtime(1, 1);
    std::promise<std::expected<bool, std::string>> done;
    // The runtime and the promise are passed as parameters, not captured: captures live in the
    // lambda object, which is gone after this statement, while the coroutine may still be
    // suspended. The references stay valid because the function waits below.
    runtime.spawn([](framework::Runtime& r,
                     std::promise<std::expected<bool, std::string>>& out) -> framework::Task<void> {
        out.set_value(co_await vault_task(r));
    }(runtime, done));
    return done.get_future().get();
}

class VaultTask : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and case name keep parallel runs apart. The folder is only named and cleared,
        // not created, so its absence afterwards can prove that nothing was written.
        folder_ = std::filesystem::temp_directory_path() /
                  ("vault-task-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        ::setenv("KAVRO_SIGNIN_DIR", folder_.c_str(), 1);
        // No Secret Service: the store cannot be read.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavro-test-bus", 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(VaultTask, SwitchedOffTouchesNothing) {
    ::setenv("KAVRO_SHARED_SIGNIN", " 0 ", 1);
    testing::internal::CaptureStderr();
    const auto result = run_vault_task();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(result.has_value());
    // The store is unreachable in this fixture, so a plain false, and not an error, shows that the
    // switch was honoured before the store was tried. The padded " 0 " counts as off.
    EXPECT_FALSE(*result);
    EXPECT_FALSE(std::filesystem::exists(folder_));
}

TEST_F(VaultTask, StoreFailureComesBackAsItsCode) {
    ::unsetenv("KAVRO_SHARED_SIGNIN");
    testing::internal::CaptureStderr();
    const auto result = run_vault_task();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[kavro-signin] forget: no-vault\n");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "no-vault");
    // The failure must not leave the lock behind.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "device.lock"));
}

}  // namespace
}  // namespace kavro::signin
