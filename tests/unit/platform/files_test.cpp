#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace kavro::platform {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kavro-files-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(Files, TempDirFollowsTmpdir) {
    const char* saved = std::getenv("TMPDIR");
    const std::string restore = saved ? saved : "";
    setenv("TMPDIR", "/var/kavro-tmp", 1);
    EXPECT_EQ(temp_dir(), "/var/kavro-tmp");
    EXPECT_TRUE(is_under_temp_dir("/var/kavro-tmp/a/b"));
    EXPECT_FALSE(is_under_temp_dir("/var/kavro-tmp"));
    EXPECT_FALSE(is_under_temp_dir("/var/kavro-tmp/../elsewhere"));
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(temp_dir(), "/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(temp_dir(), "/tmp");
    if (saved) setenv("TMPDIR", restore.c_str(), 1);
}

TEST_F(Files, PrivateDirIsCreated0700AndOnlyUsedWhenARealOwnedDirectory) {
    ASSERT_TRUE(ensure_private_dir(root_, root_ / "a" / "b"));
    for (const fs::path& dir : {root_ / "a", root_ / "a" / "b"}) {
        struct stat info {};
        ASSERT_EQ(lstat(dir.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(ensure_private_dir(root_, root_ / "a" / "b"));  // existing is fine

    fs::create_directory(root_ / "target");
    fs::create_directory_symlink(root_ / "target", root_ / "link");
    auto linked = ensure_private_dir(root_, root_ / "link");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().code, ENOTDIR);

    { auto file = create_new_file(root_ / "plain"); }
    EXPECT_FALSE(ensure_private_dir(root_, root_ / "plain"));
    EXPECT_FALSE(ensure_private_dir(root_, root_));  // not below the parent

    if (geteuid() == 0) {
        fs::create_directory(root_ / "foreign");
        ASSERT_EQ(chown((root_ / "foreign").c_str(), 65534, 65534), 0);
        auto foreign = ensure_private_dir(root_, root_ / "foreign");
        ASSERT_FALSE(foreign);
        EXPECT_EQ(foreign.error().code, EPERM);
    }
}

TEST_F(Files, CreateNewAndOpenNeverFollowLinks) {
    const fs::path target = root_ / "target";
    ASSERT_TRUE(write_small_file(target, "secret"));
    fs::create_symlink(target, root_ / "link");

    auto created = create_new_file(root_ / "link");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().code, EEXIST);
    auto again = create_new_file(target);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, EEXIST);
    EXPECT_EQ(again.error().text(), "File exists (os error 17)");

    auto written = write_small_file(root_ / "link", "changed");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, ELOOP);
    EXPECT_FALSE(read_small_file(root_ / "link"));
    EXPECT_EQ(*read_small_file(target), "secret");

    ASSERT_TRUE(mkfifo((root_ / "fifo").c_str(), 0600) == 0);
    EXPECT_FALSE(read_small_file(root_ / "fifo"));  // refused, not blocked on
}

TEST_F(Files, WholeFileRoundTripReplacesContent) {
    const fs::path path = root_ / "file";
    ASSERT_TRUE(write_small_file(path, "a longer first content"));
    ASSERT_TRUE(write_small_file(path, "42"));
    EXPECT_EQ(*read_small_file(path), "42");
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto too_big = read_small_file(path, 1);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().code, EFBIG);
    auto missing = read_small_file(root_ / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kavro::platform
