/*
 * Runs the file helpers against a real filesystem, with a fresh temporary directory for each test.
 * Results are checked in two ways: by what the helper returns, mostly an errno code in the error,
 * and by looking at the disk with lstat, fstat or a second helper call. The common thread is that
 * links, FIFOs, other owners' files and names already taken must be refused without changing what
 * was there. Checks that need a file of another owner run only as root, since chown is denied to
 * others.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace kavro::platform {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // is copied to root_ only after the call.
        char pattern[] = "/tmp/kavro-files-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    // remove_all deletes a symbolic link itself and does not descend through it, so the link back
    // to root_ made in the lock test does no harm here.
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(Files, TempDirFollowsTmpdir) {
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards saved is used only
    // to tell whether the variable was set.
    const std::string restore = saved ? saved : "";
    setenv("TMPDIR", "/var/kavro-tmp", 1);
    EXPECT_EQ(temp_dir(), "/var/kavro-tmp");
    EXPECT_TRUE(is_under_temp_dir("/var/kavro-tmp/a/b"));
    // The temporary directory does not count as lying under itself, and a path that climbs out
    // again through ".." is not under it either, although its text starts with the same prefix.
    EXPECT_FALSE(is_under_temp_dir("/var/kavro-tmp"));
    EXPECT_FALSE(is_under_temp_dir("/var/kavro-tmp/../elsewhere"));
    // An empty TMPDIR is treated like an unset one: both fall back to /tmp.
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(temp_dir(), "/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(temp_dir(), "/tmp");
    if (saved) setenv("TMPDIR", restore.c_str(), 1);
}

TEST_F(Files, PrivateDirIsCreated0700AndOnlyUsedWhenARealOwnedDirectory) {
    // Neither level exists yet, so one call has to create both, and the loop checks that the
    // intermediate "a" is as private as "b".
    ASSERT_TRUE(ensure_private_dir(root_, root_ / "a" / "b"));
    for (const fs::path& dir : {root_ / "a", root_ / "a" / "b"}) {
        struct stat info {};
        ASSERT_EQ(lstat(dir.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(ensure_private_dir(root_, root_ / "a" / "b"));  // existing is fine

    fs::create_directory(root_ / "target");
    fs::create_directory_symlink(root_ / "target", root_ / "link");
    // The link leads to a real directory of the same owner, so ENOTDIR can only come from the link
    // not being followed.
    auto linked = ensure_private_dir(root_, root_ / "link");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().code, ENOTDIR);

    { auto file = create_new_file(root_ / "plain"); }
    EXPECT_FALSE(ensure_private_dir(root_, root_ / "plain"));
    EXPECT_FALSE(ensure_private_dir(root_, root_));  // not below the parent

    if (geteuid() == 0) {
        fs::create_directory(root_ / "foreign");
        // Giving the directory to another user is what must turn an otherwise acceptable directory
        // into EPERM.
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

    // A name taken by a link gives the same EEXIST as one taken by a regular file, so nothing is
    // created or opened through the link.
    auto created = create_new_file(root_ / "link");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().code, EEXIST);
    auto again = create_new_file(target);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, EEXIST);
    EXPECT_EQ(again.error().text(), "File exists (os error 17)");

    auto written = write_small_file(root_ / "link", "changed");
    ASSERT_FALSE(written);
    // ELOOP is what open reports for a link under O_NOFOLLOW. The read of the target below shows
    // that its content was left alone.
    EXPECT_EQ(written.error().code, ELOOP);
    EXPECT_FALSE(read_small_file(root_ / "link"));
    EXPECT_EQ(*read_small_file(target), "secret");

    // A plain blocking open of a FIFO for reading waits for a writer. There is none here, so a
    // helper that opened it that way would hang the test.
    ASSERT_TRUE(mkfifo((root_ / "fifo").c_str(), 0600) == 0);
    EXPECT_FALSE(read_small_file(root_ / "fifo"));  // refused, not blocked on
}

TEST_F(Files, ALaxPrivateDirOfOursIsMade0700) {
    fs::create_directory(root_ / "lax");
    // Set explicitly because the umask limits the mode a new directory gets. The test needs
    // exactly 0777 to start from.
    fs::permissions(root_ / "lax", fs::perms::all, fs::perm_options::replace);
    auto opened = open_private_dir(root_, root_ / "lax");
    ASSERT_TRUE(opened);
    struct stat info {};
    // The mode is read through the returned descriptor and then through the name, to show that
    // both lead to the same tightened directory. The mask 07777 also covers the setuid, setgid and
    // sticky bits.
    ASSERT_EQ(fstat(opened->get(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(lstat((root_ / "lax").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    if (geteuid() == 0) {
        fs::create_directory(root_ / "foreign");
        fs::permissions(root_ / "foreign", fs::perms::all, fs::perm_options::replace);
        ASSERT_EQ(chown((root_ / "foreign").c_str(), 65534, 65534), 0);
        auto foreign = ensure_private_dir(root_, root_ / "foreign");
        ASSERT_FALSE(foreign);
        EXPECT_EQ(foreign.error().code, EPERM);
        // The refusal must come before any change of mode: root could have tightened this
        // directory, yet it has to keep 0777.
        ASSERT_EQ(lstat((root_ / "foreign").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0777u);
    }
}

TEST_F(Files, OnlyARegularFileOfOursWithOneLinkIsOwn) {
    ASSERT_TRUE(write_small_file(root_ / "own", "own"));
    ASSERT_TRUE(write_small_file(root_ / "linked", "linked"));
    // A hard link raises the link count of the one file to 2, so it is refused under both names,
    // not just the newer one.
    fs::create_hard_link(root_ / "linked", root_ / "second-name");
    fs::create_symlink(root_ / "own", root_ / "symlink");
    fs::create_directory(root_ / "folder");
    ASSERT_EQ(mkfifo((root_ / "fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        int error;  // 0: own
    } cases[] = {
        {"own", 0},         {"linked", EMLINK}, {"second-name", EMLINK}, {"symlink", ELOOP},
        {"folder", EINVAL}, {"fifo", EINVAL},   {"missing", ENOENT},
    };
    // Each name is tried both by path and by opening, and the two must agree. Equal identities for
    // "own" show that the opened file is the one the path lookup saw; its size of 3 is the length
    // of the text "own".
    for (const auto& c : cases) {
        auto status = own_file_status(root_ / c.name);
        auto opened = open_own_file(root_ / c.name, O_RDONLY);
        if (c.error == 0) {
            ASSERT_TRUE(status) << c.name;
            ASSERT_TRUE(opened) << c.name;
            EXPECT_EQ(status->size, 3u);
            EXPECT_EQ(opened->status.identity, status->identity);
            continue;
        }
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error().code, c.error) << c.name;
        // For the symbolic link only the result of opening is fixed by this test; the status
        // lookup is left unchecked.
        if (c.error != ELOOP) {
            ASSERT_FALSE(status) << c.name;
            EXPECT_EQ(status.error().code, c.error) << c.name;
        }
    }
    // A FIFO is opened without waiting for its other end, for writing too.
    auto writer = open_own_file(root_ / "fifo", O_WRONLY);
    ASSERT_FALSE(writer);
    // ENXIO is the system's answer to a non-blocking, write-only open of a FIFO without a reader.
    // The open itself fails here, whereas the read-only case gets as far as EINVAL.
    EXPECT_EQ(writer.error().code, ENXIO);
    if (geteuid() == 0) {
        // The same file passed in the loop above, so the change of owner alone must account for
        // EPERM.
        ASSERT_EQ(chown((root_ / "own").c_str(), 65534, 65534), 0);
        EXPECT_EQ(own_file_status(root_ / "own").error().code, EPERM);
        EXPECT_EQ(open_own_file(root_ / "own", O_RDONLY).error().code, EPERM);
    }
}

TEST_F(Files, ANewFileOfItsOwnUnderAName) {
    auto folder = open_folder(root_);
    ASSERT_TRUE(folder);
    ASSERT_TRUE(write_small_file(root_ / "name", "old"));
    // Opened before the replacement, so this descriptor stays on the old file while the name moves
    // on to the new one.
    auto old_reader = open_no_follow(root_ / "name", O_RDONLY);
    ASSERT_TRUE(old_reader);
    auto created = replace_with_new_file(folder->get(), "name");
    ASSERT_TRUE(created);
    EXPECT_EQ(own_file_status(root_ / "name")->identity, created->identity);
    EXPECT_EQ(own_file_status(root_ / "name")->size, 0u);
    // Zero-filled and longer than the three bytes read, so the buffer is a terminated string for
    // the comparison below.
    char kept[8] = {};
    EXPECT_EQ(read(old_reader->get(), kept, sizeof kept), 3);  // the old file lives on for its reader
    EXPECT_EQ(std::string(kept), "old");
    // Held, a file's identity is never taken on by a later one, even after its name is gone.
    auto again = replace_with_new_file(folder->get(), "name");
    ASSERT_TRUE(again);
    EXPECT_NE(again->identity, created->identity);
    // Removal depends on identity, not just the name. The name now leads to the second file, so
    // the first identity removes nothing; the matching one does, and a repeat finds no name and
    // returns false.
    EXPECT_FALSE(remove_if_same_file(folder->get(), "name", created->identity));
    EXPECT_TRUE(fs::exists(root_ / "name"));
    EXPECT_TRUE(remove_if_same_file(folder->get(), "name", again->identity));
    EXPECT_FALSE(fs::exists(root_ / "name"));
    EXPECT_FALSE(remove_if_same_file(folder->get(), "name", again->identity));
    // A folder under the name is not unlinked.
    fs::create_directory(root_ / "sub");
    auto refused = replace_with_new_file(folder->get(), "sub");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EISDIR);
    EXPECT_TRUE(fs::is_directory(root_ / "sub"));
}

TEST_F(Files, AFoldersLockIsExclusiveAcrossItsOpens) {
    // flock locks belong to an open file description, so two separate opens compete even within
    // one process. A duplicated descriptor would share the lock and prove nothing.
    auto first = open_folder(root_);
    auto second = open_folder(root_);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(hold_exclusive_lock(first->get(), std::chrono::milliseconds(0)));
    // Asks the system directly, so that the lock is confirmed without relying on the helper being
    // tested.
    EXPECT_NE(flock(second->get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // A holder that never lets go is an error, not a wait for good.
    auto refused = hold_exclusive_lock(second->get(), std::chrono::milliseconds(20));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EWOULDBLOCK);
    // One that lets go while the other tries is waited for.
    std::thread letting_go([&first] {
        // The 30 ms delay lets the main thread start trying while the lock is still held. Its
        // limit of 30 seconds is only an upper bound, generous enough for a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        first->reset();
    });
    EXPECT_TRUE(hold_exclusive_lock(second->get(), std::chrono::seconds(30)));
    letting_go.join();
    fs::create_directory_symlink(root_, root_ / "link");
    EXPECT_EQ(open_folder(root_ / "link").error().code, ENOTDIR);  // a link is no folder of its own
}

TEST_F(Files, WholeFileRoundTripReplacesContent) {
    const fs::path path = root_ / "file";
    ASSERT_TRUE(write_small_file(path, "a longer first content"));
    // The second text is shorter on purpose: without truncation the file would read "42longer
    // first content".
    ASSERT_TRUE(write_small_file(path, "42"));
    EXPECT_EQ(*read_small_file(path), "42");
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The file holds two bytes and the limit is one. Too much content is an error, not a shortened
    // result.
    auto too_big = read_small_file(path, 1);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().code, EFBIG);
    auto missing = read_small_file(root_ / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kavro::platform
