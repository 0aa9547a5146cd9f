// The credential store against the sandbox's private Secret Service, cross-checked with secret-tool.
#include "kavro/signin/store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/process.h"
#include "secret_service_control.h"
#include "test_env.h"
#include "test_server.h"

namespace kavro::signin {
namespace {

const std::string token16 = "abcdefghij012345";

platform::ProcessOutput secret_tool(std::vector<std::string> arguments, const std::string& input = {}) {
    // secret-tool reads the secret from standard input; a shell feeds it exactly, without a line end.
    platform::ProcessSpec spec{.program = "sh",
                               .arguments = {"-c", "printf '%s' \"$0\" | secret-tool \"$@\"", input},
                               .output = platform::OutputMode::capture,
                               .error = platform::OutputMode::capture};
    for (auto& argument : arguments) spec.arguments.push_back(std::move(argument));
    auto result = platform::run_process(spec);
    EXPECT_TRUE(result);
    return result ? *result : platform::ProcessOutput{};
}

class VaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::in_sandbox()) GTEST_SKIP() << "needs tests/e2e/sandbox/run";
        ASSERT_TRUE(vault_delete(store));
    }
    TempFolder temp;
    SigninStore store = make_signin_store(temp.path());
};

TEST_F(VaultTest, NamesAndHandle) {
    const auto names = vault_entry_names();
    EXPECT_EQ(names.service, "ir.kavro.desktop.signin");
    EXPECT_EQ(names.user, "shared");
    EXPECT_EQ(store.lock_timeout, std::chrono::seconds(3));
    EXPECT_EQ(store.folder, temp.path());
    auto entry = open_vault_entry(store);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->label, "shared.ir.kavro.desktop.signin");
}

TEST_F(VaultTest, WriteReadDelete) {
    auto none = read_shared_record(store);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_TRUE(vault_delete(store));  // nothing there is fine

    const auto record = *make_shared_record("u1", token16);
    ASSERT_TRUE(vault_store(store, shared_record_json(record)));
    auto read = read_shared_record(store);
    ASSERT_TRUE(read);
    ASSERT_TRUE(*read);
    EXPECT_EQ((*read)->user_id, "u1");
    EXPECT_EQ((*read)->updated_at, record.updated_at);

    // Replacing keeps one item.
    ASSERT_TRUE(vault_store(store, shared_record_json(*make_shared_record("u2", token16))));
    EXPECT_EQ((*read_shared_record(store))->user_id, "u2");
    ASSERT_TRUE(vault_delete(store));
    EXPECT_FALSE(*read_shared_record(store));
}

TEST_F(VaultTest, DamagedTextReadsAsNoRecord) {
    for (const std::string text :
         {"", "not json", R"({"v":2,"user_id":"u1","refresh_token":"abcdefghij012345"})"}) {
        ASSERT_TRUE(vault_store(store, text));
        auto read = read_shared_record(store);
        ASSERT_TRUE(read) << read.error();
        EXPECT_FALSE(*read) << text;
    }
}

TEST_F(VaultTest, TextLongerThanTheLimitIsRefusedBeforeWriting) {
    ASSERT_TRUE(vault_store(store, "previous"));
    const auto too_long = vault_store(store, std::string(1281, 'x'));
    ASSERT_FALSE(too_long);
    EXPECT_NE(too_long.error().find("1280"), std::string::npos);
    EXPECT_EQ(**vault_read_text(store), "previous");
    // Counted as the shared format counts: UTF-16 units (a 4-byte character is two).
    std::string astral;
    for (int i = 0; i < 641; ++i) astral += "\xF0\x9F\x98\x80";
    EXPECT_FALSE(vault_store(store, astral));
    EXPECT_TRUE(vault_store(store, std::string(1280, 'x')));
    // The largest valid record cannot be stored.
    EXPECT_FALSE(vault_store(store, shared_record_json(*make_shared_record("u", std::string(4096, 't')))));
}

TEST_F(VaultTest, AnotherProgramReadsWhatWeWriteAndTheReverse) {
    const std::string ours = shared_record_json(*make_shared_record("from-us", token16));
    ASSERT_TRUE(vault_store(store, ours));
    auto looked_up = secret_tool({"lookup", "service", "ir.kavro.desktop.signin", "username", "shared"});
    EXPECT_EQ(looked_up.output, ours);
    auto searched =
        secret_tool({"search", "--all", "service", "ir.kavro.desktop.signin", "username", "shared"});
    EXPECT_NE(searched.output.find("label = shared.ir.kavro.desktop.signin\n"), std::string::npos)
        << searched.output;
    EXPECT_NE(searched.output.find("secret = " + ours + "\n"), std::string::npos) << searched.output;
    EXPECT_EQ(searched.error, "attribute.service = ir.kavro.desktop.signin\nattribute.username = shared\n");

    const std::string theirs =
        R"({"v":1,"user_id":"from-them","refresh_token":"abcdefghij012345","updated_at":5})";
    auto stored = secret_tool({"store", "--label=shared.ir.kavro.desktop.signin", "service",
                               "ir.kavro.desktop.signin", "username", "shared"},
                              theirs);
    EXPECT_TRUE(stored.status.success()) << stored.error;
    auto read = read_shared_record(store);
    ASSERT_TRUE(read);
    ASSERT_TRUE(*read);
    EXPECT_EQ((*read)->user_id, "from-them");
    EXPECT_EQ((*read)->updated_at, 5);

    // Our write replaces theirs rather than adding a second item.
    ASSERT_TRUE(vault_store(store, ours));
    searched = secret_tool({"search", "--all", "service", "ir.kavro.desktop.signin", "username", "shared"});
    std::size_t items = 0;
    for (std::size_t at = searched.output.find("[/"); at != std::string::npos;
         at = searched.output.find("[/", at + 1)) {
        ++items;
    }
    EXPECT_EQ(items, 1u) << searched.output;
    ASSERT_TRUE(vault_delete(store));
    EXPECT_EQ(secret_tool({"lookup", "service", "ir.kavro.desktop.signin", "username", "shared"}).output, "");
}

TEST_F(VaultTest, SecretThatIsNotTextIsAStoreFailure) {
    auto stored = secret_tool(
        {"store", "--label=x", "service", "ir.kavro.desktop.signin", "username", "shared"}, "\xFF\xFE");
    ASSERT_TRUE(stored.status.success()) << stored.error;
    EXPECT_FALSE(read_shared_record(store));
}

// What the sandbox's bus daemon logged: among others, each service it started on request.
std::string bus_log() {
    const char* sandbox = std::getenv("KAVRO_SANDBOX_DIR");
    std::ifstream file(std::string(sandbox != nullptr ? sandbox : "") + "/dbus.log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(VaultTest, LockedStoreIsNeverUnlockedByAskingTheUser) {
    ASSERT_TRUE(vault_store(store, shared_record_json(*make_shared_record("u1", token16))));
    ASSERT_TRUE(test::lock_secret_service());

    // A locked item reads as none; writing and deleting fail as an unusable store does.
    const auto read = read_shared_record(store);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(*read);
    EXPECT_FALSE(vault_store(store, shared_record_json(*make_shared_record("u2", token16))));
    EXPECT_FALSE(vault_delete(store));
    // Nothing asked for the prompter that an unlock shows.
    EXPECT_EQ(bus_log().find("Prompter"), std::string::npos) << bus_log();
}

TEST_F(VaultTest, CallsToAStalledStoreEndWithinTheirLimits) {
    ASSERT_TRUE(vault_store(store, shared_record_json(*make_shared_record("u1", token16))));
    const test::StalledSecretService stalled;
    ASSERT_TRUE(stalled.stalled());

    // What the calls may take in all: the first is cut at it, and none is left for the next.
    store.vault_limits.allowance = std::chrono::seconds(1);
    const auto started = std::chrono::steady_clock::now();
    const auto read = read_shared_record(store);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "the secret service did not answer in time");
    EXPECT_EQ(store.vault_limits.allowance, std::chrono::milliseconds(0));
    EXPECT_FALSE(vault_delete(store));
    // A deadline bounds them as well.
    store.vault_limits = {std::chrono::steady_clock::now() + std::chrono::seconds(1), std::nullopt};
    EXPECT_FALSE(vault_store(store, "text"));
    // Well within what a single call waits for an answer otherwise (25 s).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

}  // namespace
}  // namespace kavro::signin
