#include "src/korvan/install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "tests/fixtures/scratch_files.h"

namespace kavro::korvan {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

TEST(InstallArguments, PackagesGoThroughMsiexecEverythingElseRunsWithS) {
    const std::string folder = "/tmp/kavro-korvan/";
    const struct {
        std::string name;
        Arguments tail;
    } cases[] = {
        {"Setup.exe", {folder + "Setup.exe", "/S"}},
        {"Package.msi", {"msiexec", "/i", folder + "Package.msi", "/qn"}},
        {"PACKAGE.MSI", {"msiexec", "/i", folder + "PACKAGE.MSI", "/qn"}},
        {"tool.deb", {folder + "tool.deb", "/S"}},
        {"App.AppImage", {folder + "App.AppImage", "/S"}},
        {"my app.exe", {folder + "my app.exe", "/S"}},
    };
    for (const auto& c : cases) {
        Arguments expected = {"/C", "start", "", "/wait"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(install_arguments(folder + c.name), expected) << c.name;
    }
}

TEST(InstallExitValue, KeepsTheThirtyTwoBits) {
    EXPECT_EQ(install_exit_value(0), 0);
    EXPECT_EQ(install_exit_value(3), 3);
    EXPECT_EQ(install_exit_value(1603), 1603);
    EXPECT_EQ(install_exit_value(0x7FFFFFFFu), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(install_exit_value(0x80000000u), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(install_exit_value(0xC0000005u), -1073741819);
    EXPECT_EQ(install_exit_value(0xFFFFFFFFu), -1);
}

// The real stand-ins of tests/fixtures/bin: cmd runs the installer (a small script) and waits for it.
class InstallTaskTest : public ::testing::Test {
  protected:
    test::ScratchFolder scratch;
    test::ScopedEnv path{"PATH", std::string(KAVRO_FIXTURES_BIN) + ":/usr/bin:/bin"};
    test::ScopedEnv cmd_log{"KAVRO_TEST_CMD_LOG", (scratch.path() / "cmd.log").string()};
    test::ScopedEnv msiexec_log{"KAVRO_TEST_MSIEXEC_LOG", (scratch.path() / "msiexec.log").string()};
    test::ScopedEnv ran_log{"KAVRO_TEST_INSTALLER_LOG", (scratch.path() / "ran.log").string()};

    fs::path installer(const std::string& name, int code) {
        const fs::path file = scratch.path() / name;
        test::write_file(
            file, "echo \"ran $*\" >> \"$KAVRO_TEST_INSTALLER_LOG\"\nexit " + std::to_string(code) + "\n");
        return file;
    }
};

// The download whose file is the one at path now.
downloads::Download downloaded(const fs::path& path) {
    auto held = platform::hold_file(path);
    EXPECT_TRUE(held.has_value()) << path;
    if (!held) return downloads::Download{path, 0, 0, nullptr};
    return downloads::Download{path, 0, 0, std::make_shared<const platform::FileHold>(std::move(*held))};
}

TEST_F(InstallTaskTest, AnswersTheInstallersCodeAndDeletesTheFile) {
    for (int code : {0, 3, 200}) {
        const fs::path file = installer("Setup" + std::to_string(code) + ".exe", code);
        auto answer = korvan_install_task(downloaded(file));
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(*answer, (nlohmann::json{{"exit", code}})) << code;
        EXPECT_FALSE(fs::exists(file)) << code;
    }
    const auto calls = test::read_argument_log(scratch.path() / "cmd.log");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1],
              (Arguments{"/C", "start", "", "/wait", (scratch.path() / "Setup3.exe").string(), "/S"}));
    EXPECT_EQ(test::read_file(scratch.path() / "ran.log"), "ran /S\nran /S\nran /S\n");
}

TEST_F(InstallTaskTest, AFileThatTookTheNameDuringTheRunStays) {
    // The installer stands in for a begin of the same name while it runs: a new file under its path.
    const fs::path file = scratch.path() / "Setup.exe";
    test::write_file(file, "rm -f \"$0\"\necho later > \"$0\"\n");
    auto answer = korvan_install_task(downloaded(file));
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, (nlohmann::json{{"exit", 0}}));
    EXPECT_EQ(test::read_file(file), "later\n");
}

TEST_F(InstallTaskTest, APackageRunsThroughMsiexec) {
    const fs::path file = installer("Package.MSI", 5);
    auto answer = korvan_install_task(downloaded(file));
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, (nlohmann::json{{"exit", 5}}));
    EXPECT_EQ(test::read_argument_log(scratch.path() / "msiexec.log"),
              (std::vector<Arguments>{{"/i", file.string(), "/qn"}}));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(InstallTaskTest, WithoutACommandProcessorTheFileStays) {
    test::ScopedEnv nowhere("PATH", scratch.path().string());
    const fs::path file = installer("Setup.exe", 0);
    auto answer = korvan_install_task(downloaded(file));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace kavro::korvan
