// Runs in the sandbox without a Secret Service: every store operation fails, and the flows say no-vault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kavro/signin/folder.h"
#include "kavro/signin/operations.h"
#include "test_env.h"
#include "test_server.h"

namespace kavro::signin {
namespace {

namespace fs = std::filesystem;

class NoVaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("KAVRO_SANDBOX_NO_SECRETS") == nullptr) GTEST_SKIP() << "needs run --no-secrets";
        test::reset_server();
    }
    TempFolder temp;
    fs::path folder = temp.path() / "signin";
    SigninStore store = make_signin_store(folder);
};

TEST_F(NoVaultTest, StoreOperationsFailWithTheStoresText) {
    auto read = read_shared_record(store);
    ASSERT_FALSE(read);
    EXPECT_FALSE(read.error().empty());
    EXPECT_FALSE(vault_store(store, "x"));
    EXPECT_FALSE(vault_delete(store));
}

TEST_F(NoVaultTest, FlowsReportNoVault) {
    ::testing::internal::CaptureStderr();
    const auto minted = signin_mint_task(folder, "tok");
    const auto forgotten = signin_forget_task(folder);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[kavro-signin] mint: no-vault\n[kavro-signin] forget: no-vault\n");
    EXPECT_EQ(code_of(minted), "no-vault");
    EXPECT_EQ(code_of(forgotten), "no-vault");
    EXPECT_EQ(read_signed_out_at(folder), 0);  // a failed sign-out writes no marker
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
    EXPECT_EQ(test::recorded_requests().size(), 2u);  // ticket and session were asked for
}

}  // namespace
}  // namespace kavro::signin
