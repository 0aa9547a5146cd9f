#include "src/korvan/download_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/korvan/slot_lock.h"
#include "test_support.h"

namespace kavro::korvan {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class DownloadStepsTest : public ::testing::Test {
  protected:
    test::ScratchFolder scratch;
    test::ScopedEnv tmpdir{"TMPDIR", (scratch.path() / "tmp").string()};
    fs::path folder = scratch.path() / "tmp" / "kavro-korvan";
    DownloadSlot slot;

    std::string begin(std::string_view name, std::optional<std::uint64_t> total = std::nullopt) {
        auto path = begin_download(slot, korvan_folder_name, name, total);
        EXPECT_TRUE(path.has_value()) << name << ": " << path.error();
        return path.value_or("");
    }
};

TEST_F(DownloadStepsTest, BeginCreatesAnEmptyFileInAPrivateFolder) {
    // The temporary folder itself is missing at first and is made too.
    const std::string path = begin("Setup.exe", 42);
    EXPECT_EQ(path, (folder / "Setup.exe").string());
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::file_size(path), 0u);
    ASSERT_TRUE(slot.download.has_value());
    EXPECT_EQ(slot.download->total, 42u);
    EXPECT_EQ(slot.download->received, 0u);
    // The other slot's folder is its own.
    DownloadSlot update;
    auto other = begin_download(update, update_folder_name, "new.msi", std::nullopt);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(*other, (scratch.path() / "tmp" / "kavro-update" / "new.msi").string());
    EXPECT_EQ(update.download->total, 0u);
}

TEST_F(DownloadStepsTest, HostileNamesLandDirectlyInTheFolder) {
    for (const char* name : {"../../escape.exe", "..\\..\\escape.msi", "/etc/cron.d/job.deb",
                             "sub/dir/app.AppImage", "./.././x.exe", "C:\\Windows\\evil.exe"}) {
        const fs::path path = begin(name);
        EXPECT_EQ(path.parent_path(), folder) << name;
        EXPECT_TRUE(fs::is_regular_file(path)) << name;
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "escape.exe"));
    EXPECT_FALSE(fs::exists(scratch.path() / "tmp" / "escape.exe"));
}

TEST_F(DownloadStepsTest, RefusedNamesCreateNothing) {
    for (const char* name : {"...", "notes.txt", "setup.exe.txt"}) {
        EXPECT_FALSE(begin_download(slot, korvan_folder_name, name, std::nullopt).has_value()) << name;
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(slot.download.has_value());
}

TEST_F(DownloadStepsTest, ChunksAppendWhatTheyDecode) {
    const std::string path = begin("Setup.exe");
    struct Step {
        const char* data;
        std::uint64_t received;
    };
    const Step steps[] = {
        {"TWFu", 3},
        {" \r\n\t", 3},       // only white space: nothing appended
        {"TW\nE", 5},         // white space inside
        {"TQ==TWFuTWFu", 6},  // what follows the '=' is ignored
        {"", 6},
    };
    for (const Step& step : steps) {
        auto progress = append_chunk(slot, step.data);
        ASSERT_TRUE(progress.has_value()) << step.data << ": " << progress.error();
        EXPECT_EQ(progress->received, step.received) << step.data;
    }
    EXPECT_EQ(read_file(path), "ManMaM");
    // The URL-safe alphabet is refused and appends nothing.
    for (const char* data : {"TW-u", "TW_u"}) {
        auto refused = append_chunk(slot, data);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "bad base64");
    }
    EXPECT_EQ(slot.download->received, 6u);
    EXPECT_EQ(read_file(path), "ManMaM");
}

TEST_F(DownloadStepsTest, AnEmptySlotRefusesChunksButBadBase64IsTestedFirst) {
    EXPECT_EQ(append_chunk(slot, "TWFu").error(), "no download in progress");
    EXPECT_EQ(append_chunk(slot, "TW!u").error(), "bad base64");
    begin("Setup.exe");
    EXPECT_EQ(append_chunk(slot, "TW!u").error(), "bad base64");
}

TEST_F(DownloadStepsTest, ASecondBeginForgetsTheFirst) {
    const std::string first = begin("first.exe", 3);
    ASSERT_TRUE(append_chunk(slot, "TWFu").has_value());
    // The same name empties the file.
    EXPECT_EQ(begin("first.exe"), first);
    EXPECT_EQ(fs::file_size(first), 0u);
    EXPECT_EQ(slot.download->received, 0u);
    EXPECT_EQ(slot.download->total, 0u);
    ASSERT_TRUE(append_chunk(slot, "TWFu").has_value());
    // Another name leaves the first file as it is; chunks go to the new one.
    const std::string second = begin("second.msi");
    ASSERT_TRUE(append_chunk(slot, "TQ").has_value());
    EXPECT_EQ(read_file(first), "Man");
    EXPECT_EQ(read_file(second), "M");
}

TEST_F(DownloadStepsTest, AFileRemovedFromOutsideFailsTheNextChunk) {
    const std::string path = begin("Setup.exe");
    ASSERT_TRUE(append_chunk(slot, "TWFu").has_value());
    fs::remove(path);
    auto failed = append_chunk(slot, "TWFu");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "No such file or directory (os error 2)");
    EXPECT_EQ(slot.download->received, 3u);
    EXPECT_FALSE(fs::exists(path));  // not created again
}

TEST_F(DownloadStepsTest, PlantedLinksNeverSendBytesElsewhere) {
    const fs::path target = scratch.path() / "elsewhere";
    write_file(target, "precious");
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // A link in place of the file: begin neither follows nor empties it, but puts a file of its own there.
    fs::create_symlink(target, folder / "Setup.exe");
    const std::string replaced = begin("Setup.exe");
    EXPECT_FALSE(fs::is_symlink(replaced));
    EXPECT_TRUE(fs::is_regular_file(replaced));
    ASSERT_TRUE(append_chunk(slot, "TWFu").has_value());
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_EQ(read_file(replaced), "Man");
    // A link put in after the begin: the chunk is refused.
    const std::string path = begin("Other.exe");
    fs::remove(path);
    fs::create_symlink(target, path);
    auto failed = append_chunk(slot, "TWFu");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_EQ(slot.download->received, 0u);
}

TEST_F(DownloadStepsTest, ASecondBeginOfTheSameNameLeavesTheFirstFileToWhoeverHoldsIt) {
    // An install of the first download runs (taken out of the slot, its file open in the installer) while
    // the page begins another download of the same name.
    const std::string path = begin("setup.exe");
    ASSERT_TRUE(append_chunk(slot, "TWFu").has_value());
    auto first = take_download(slot);
    ASSERT_TRUE(first.has_value());
    std::ifstream installer(path, std::ios::binary);
    EXPECT_EQ(begin("setup.exe"), path);
    ASSERT_TRUE(append_chunk(slot, "QUJD").has_value());
    const std::string held{std::istreambuf_iterator<char>(installer), std::istreambuf_iterator<char>()};
    EXPECT_EQ(held, "Man");
    EXPECT_EQ(read_file(path), "ABC");
    // The first install's end deletes only its own file; the second download goes on.
    delete_download_file(*first);
    EXPECT_EQ(read_file(path), "ABC");
    EXPECT_FALSE(download_file_size(*first).has_value());
    EXPECT_EQ(download_file_size(*slot.download), 3u);
    auto next = append_chunk(slot, "REVG");
    ASSERT_TRUE(next.has_value()) << next.error();
    EXPECT_EQ(read_file(path), "ABCDEF");
}

TEST_F(DownloadStepsTest, TwoSlotsOnOneFolderEachDeleteOnlyTheirOwnFile) {
    // Two copies of the program share the folder: the later begin of a name takes it over.
    DownloadSlot other;
    const std::string path = begin("setup.exe");
    ASSERT_TRUE(begin_download(other, korvan_folder_name, "setup.exe", std::nullopt).has_value());
    ASSERT_TRUE(append_chunk(other, "TWFu").has_value());
    auto stale = append_chunk(slot, "QUJD");
    ASSERT_FALSE(stale.has_value());
    EXPECT_EQ(stale.error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(cancel_download(slot).has_value());
    EXPECT_EQ(read_file(path), "Man");
    ASSERT_TRUE(append_chunk(other, "TWFu").has_value());
    EXPECT_EQ(read_file(path), "ManMan");
    EXPECT_TRUE(cancel_download(other).has_value());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DownloadStepsTest, PlantedEntriesAreReplacedNeverReused) {
    const fs::path precious = scratch.path() / "precious";
    write_file(precious, "precious");
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // A hard link to another file of ours, a FIFO (with a reader, so an open for writing would not wait),
    // and, where the test may give files away, a file of another user.
    fs::create_hard_link(precious, folder / "Linked.exe");
    ASSERT_EQ(::mkfifo((folder / "Fifo.exe").c_str(), 0600), 0);
    const int reader = ::open((folder / "Fifo.exe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::vector<std::string> names = {"Linked.exe", "Fifo.exe"};
    if (::geteuid() == 0) {
        write_file(folder / "Foreign.exe", "planted");
        ASSERT_EQ(::chown((folder / "Foreign.exe").c_str(), 65534, 65534), 0);
        names.push_back("Foreign.exe");
    }
    for (const std::string& name : names) {
        const std::string path = begin(name);
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        EXPECT_EQ(info.st_uid, ::geteuid()) << name;
        EXPECT_EQ(info.st_nlink, 1u) << name;
        EXPECT_EQ(info.st_size, 0) << name;
        ASSERT_TRUE(append_chunk(slot, "TWFu").has_value()) << name;
        EXPECT_EQ(read_file(path), "Man") << name;
    }
    ::close(reader);
    EXPECT_EQ(read_file(precious), "precious");
}

TEST_F(DownloadStepsTest, AChunkWritesOnlyToTheDownloadsOwnFile) {
    const fs::path precious = scratch.path() / "precious";
    write_file(precious, "precious");
    struct Planting {
        const char* what;
        void (*plant)(const fs::path& path, const fs::path& precious);
        const char* error;
    };
    const Planting plantings[] = {
        {"hard link",
         [](const fs::path& path, const fs::path& target) { fs::create_hard_link(target, path); },
         "Too many links (os error 31)"},
        // No reader: an open for writing would wait for one for good.
        {"fifo", [](const fs::path& path, const fs::path&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "No such device or address (os error 6)"},
        {"other file", [](const fs::path& path, const fs::path&) { write_file(path, "new"); },
         "No such file or directory (os error 2)"},
    };
    for (const Planting& planting : plantings) {
        const std::string path = begin("Setup.exe");
        fs::remove(path);
        planting.plant(path, precious);
        auto refused = append_chunk(slot, "TWFu");
        ASSERT_FALSE(refused.has_value()) << planting.what;
        EXPECT_EQ(refused.error(), planting.error) << planting.what;
        EXPECT_EQ(slot.download->received, 0u) << planting.what;
        EXPECT_FALSE(download_file_size(*slot.download).has_value()) << planting.what;
        // Nor does a cancel delete what it did not create.
        EXPECT_TRUE(cancel_download(slot).has_value());
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << planting.what;
        fs::remove(path);
    }
    EXPECT_EQ(read_file(precious), "precious");
}

TEST_F(DownloadStepsTest, ALaxFolderOfOursIsMadePrivateAForeignOneIsRefused) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    begin("Setup.exe");
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const fs::path update = folder.parent_path() / "kavro-update";
    fs::create_directories(update);
    fs::permissions(update, fs::perms::all, fs::perm_options::replace);
    ASSERT_EQ(::chown(update.c_str(), 65534, 65534), 0);
    DownloadSlot other;
    auto refused = begin_download(other, update_folder_name, "Setup.exe", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Operation not permitted (os error 1)");
    EXPECT_FALSE(fs::exists(update / "Setup.exe"));
    ASSERT_EQ(::lstat(update.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0777u);  // not ours to change
}

TEST_F(DownloadStepsTest, TheFolderMustBeARealDirectory) {
    const fs::path elsewhere = scratch.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(folder.parent_path());
    fs::create_directory_symlink(elsewhere, folder);
    auto refused = begin_download(slot, korvan_folder_name, "Setup.exe", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove(folder);
    write_file(folder, "a file");
    EXPECT_EQ(begin_download(slot, korvan_folder_name, "Setup.exe", std::nullopt).error(),
              "Not a directory (os error 20)");
}

TEST_F(DownloadStepsTest, ATemporaryFolderThatCannotBeMadeAnswersTheSystemsText) {
    write_file(scratch.path() / "file", "");
    test::ScopedEnv under_a_file("TMPDIR", (scratch.path() / "file" / "tmp").string());
    auto refused = begin_download(slot, korvan_folder_name, "Setup.exe", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
}

TEST_F(DownloadStepsTest, CancelDeletesThePartialFileAndEmptiesTheSlot) {
    EXPECT_TRUE(cancel_download(slot).has_value());  // nothing to cancel: still no failure
    const std::string path = begin("Setup.exe");
    ASSERT_TRUE(append_chunk(slot, "TWFu").has_value());
    EXPECT_TRUE(cancel_download(slot).has_value());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(slot.download.has_value());
    EXPECT_EQ(append_chunk(slot, "TWFu").error(), "no download in progress");
    EXPECT_TRUE(cancel_download(slot).has_value());
}

TEST_F(DownloadStepsTest, TakeEmptiesTheSlotAndCopyKeepsIt) {
    EXPECT_EQ(take_download(slot).error(), "no download in progress");
    EXPECT_EQ(copy_download(slot).error(), "no download in progress");
    const std::string path = begin("Setup.exe", 3);
    ASSERT_TRUE(append_chunk(slot, "TWFu").has_value());
    auto copied = copy_download(slot);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->received, 3u);
    EXPECT_TRUE(slot.download.has_value());
    auto taken = take_download(slot);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->path, path);
    EXPECT_EQ(taken->total, 3u);
    EXPECT_FALSE(slot.download.has_value());
    EXPECT_TRUE(fs::exists(path));  // the taker decides what becomes of the file
    EXPECT_EQ(take_download(slot).error(), "no download in progress");
}

TEST_F(DownloadStepsTest, AnAbnormalEndUnderTheLockPoisonsTheSlotForGood) {
    const std::string path = begin("Setup.exe");
    EXPECT_THROW(with_slot(slot,
                           [](std::optional<Download>& download) -> framework::Status {
                               download->received = 99;
                               throw std::runtime_error("half way");
                           }),
                 std::runtime_error);
    EXPECT_TRUE(slot.poisoned.load());
    const std::string poisoned = "state poisoned";
    EXPECT_EQ(append_chunk(slot, "TWFu").error(), poisoned);
    EXPECT_EQ(take_download(slot).error(), poisoned);
    EXPECT_EQ(copy_download(slot).error(), poisoned);
    EXPECT_EQ(cancel_download(slot).error(), poisoned);
    // A begin still creates its file before it finds the slot poisoned.
    auto refused = begin_download(slot, korvan_folder_name, "Later.exe", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), poisoned);
    EXPECT_TRUE(fs::exists(folder / "Later.exe"));
    EXPECT_TRUE(fs::exists(path));
    // A bad chunk is still refused for what it is.
    EXPECT_EQ(append_chunk(slot, "!").error(), "bad base64");
}

TEST(DownloadPaths, TextReplacesInvalidUtf8) {
    EXPECT_EQ(path_text("/tmp/a\xFF"
                        "b.exe"),
              "/tmp/a\uFFFDb.exe");
    EXPECT_EQ(path_text("/tmp/\u06A9.exe"), "/tmp/\u06A9.exe");
}

}  // namespace
}  // namespace kavro::korvan
