#include "src/downloads/download_slot.h"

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

#include "tests/fixtures/scratch_files.h"

namespace kavro::downloads {

// Ends an operation abnormally under a slot's lock, as nothing in the program does on purpose.
struct DownloadSlotProbe {
    template <class Body>
    static auto locked(DownloadSlot& slot, Body&& body) {
        return slot.locked(std::forward<Body>(body));
    }
    static bool poisoned(DownloadSlot& slot) {
        std::lock_guard lock(slot.mutex_);
        return slot.poisoned_;
    }
};

namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class DownloadSlotTest : public ::testing::Test {
  protected:
    test::ScratchFolder scratch;
    test::ScopedEnv tmpdir{"TMPDIR", (scratch.path() / "tmp").string()};
    fs::path folder = scratch.path() / "tmp" / "kavro-korvan";
    DownloadSlot slot{korvan_folder_name};

    std::string begin(std::string_view name, std::optional<std::uint64_t> total = std::nullopt) {
        auto path = slot.begin_download(name, total);
        EXPECT_TRUE(path.has_value()) << name << ": " << path.error();
        return path.value_or("");
    }
};

TEST_F(DownloadSlotTest, BeginCreatesAnEmptyFileInAPrivateFolder) {
    // The temporary folder itself is missing at first and is made too.
    const std::string path = begin("Setup.exe", 42);
    EXPECT_EQ(path, (folder / "Setup.exe").string());
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::file_size(path), 0u);
    ASSERT_TRUE(slot.peek_download().has_value());
    EXPECT_EQ(slot.peek_download()->total, 42u);
    EXPECT_EQ(slot.peek_download()->received, 0u);
    // The other slot's folder is its own.
    DownloadSlot update{update_folder_name};
    auto other = update.begin_download("new.msi", std::nullopt);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(*other, (scratch.path() / "tmp" / "kavro-update" / "new.msi").string());
    EXPECT_EQ(update.peek_download()->total, 0u);
}

TEST_F(DownloadSlotTest, HostileNamesLandDirectlyInTheFolder) {
    for (const char* name : {"../../escape.exe", "..\\..\\escape.msi", "/etc/cron.d/job.deb",
                             "sub/dir/app.AppImage", "./.././x.exe", "C:\\Windows\\evil.exe"}) {
        const fs::path path = begin(name);
        EXPECT_EQ(path.parent_path(), folder) << name;
        EXPECT_TRUE(fs::is_regular_file(path)) << name;
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "escape.exe"));
    EXPECT_FALSE(fs::exists(scratch.path() / "tmp" / "escape.exe"));
}

TEST_F(DownloadSlotTest, RefusedNamesCreateNothing) {
    for (const char* name : {"...", "notes.txt", "setup.exe.txt"}) {
        EXPECT_FALSE(slot.begin_download(name, std::nullopt).has_value()) << name;
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(slot.peek_download().has_value());
}

TEST_F(DownloadSlotTest, ChunksAppendWhatTheyDecode) {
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
        auto progress = slot.append_chunk(step.data);
        ASSERT_TRUE(progress.has_value()) << step.data << ": " << progress.error();
        EXPECT_EQ(progress->received, step.received) << step.data;
    }
    EXPECT_EQ(read_file(path), "ManMaM");
    // The URL-safe alphabet is refused and appends nothing.
    for (const char* data : {"TW-u", "TW_u"}) {
        auto refused = slot.append_chunk(data);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "bad base64");
    }
    EXPECT_EQ(slot.peek_download()->received, 6u);
    EXPECT_EQ(read_file(path), "ManMaM");
}

TEST_F(DownloadSlotTest, AnEmptySlotRefusesChunksButBadBase64IsTestedFirst) {
    EXPECT_EQ(slot.append_chunk("TWFu").error(), "no download in progress");
    EXPECT_EQ(slot.append_chunk("TW!u").error(), "bad base64");
    begin("Setup.exe");
    EXPECT_EQ(slot.append_chunk("TW!u").error(), "bad base64");
}

TEST_F(DownloadSlotTest, ASecondBeginForgetsTheFirst) {
    const std::string first = begin("first.exe", 3);
    ASSERT_TRUE(slot.append_chunk("TWFu").has_value());
    // The same name empties the file.
    EXPECT_EQ(begin("first.exe"), first);
    EXPECT_EQ(fs::file_size(first), 0u);
    EXPECT_EQ(slot.peek_download()->received, 0u);
    EXPECT_EQ(slot.peek_download()->total, 0u);
    ASSERT_TRUE(slot.append_chunk("TWFu").has_value());
    // Another name leaves the first file as it is; chunks go to the new one.
    const std::string second = begin("second.msi");
    ASSERT_TRUE(slot.append_chunk("TQ").has_value());
    EXPECT_EQ(read_file(first), "Man");
    EXPECT_EQ(read_file(second), "M");
}

TEST_F(DownloadSlotTest, AFileRemovedFromOutsideFailsTheNextChunk) {
    const std::string path = begin("Setup.exe");
    ASSERT_TRUE(slot.append_chunk("TWFu").has_value());
    fs::remove(path);
    auto failed = slot.append_chunk("TWFu");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "No such file or directory (os error 2)");
    EXPECT_EQ(slot.peek_download()->received, 3u);
    EXPECT_FALSE(fs::exists(path));  // not created again
}

TEST_F(DownloadSlotTest, PlantedLinksNeverSendBytesElsewhere) {
    const fs::path target = scratch.path() / "elsewhere";
    write_file(target, "precious");
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // A link in place of the file: begin neither follows nor empties it, but puts a file of its own there.
    fs::create_symlink(target, folder / "Setup.exe");
    const std::string replaced = begin("Setup.exe");
    EXPECT_FALSE(fs::is_symlink(replaced));
    EXPECT_TRUE(fs::is_regular_file(replaced));
    ASSERT_TRUE(slot.append_chunk("TWFu").has_value());
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_EQ(read_file(replaced), "Man");
    // A link put in after the begin: the chunk is refused.
    const std::string path = begin("Other.exe");
    fs::remove(path);
    fs::create_symlink(target, path);
    auto failed = slot.append_chunk("TWFu");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_EQ(slot.peek_download()->received, 0u);
}

TEST_F(DownloadSlotTest, ASecondBeginOfTheSameNameLeavesTheFirstFileToWhoeverHoldsIt) {
    // An install of the first download runs (taken out of the slot, its file open in the installer) while
    // the page begins another download of the same name.
    const std::string path = begin("setup.exe");
    ASSERT_TRUE(slot.append_chunk("TWFu").has_value());
    auto first = slot.take_download();
    ASSERT_TRUE(first.has_value());
    std::ifstream installer(path, std::ios::binary);
    EXPECT_EQ(begin("setup.exe"), path);
    ASSERT_TRUE(slot.append_chunk("QUJD").has_value());
    const std::string held{std::istreambuf_iterator<char>(installer), std::istreambuf_iterator<char>()};
    EXPECT_EQ(held, "Man");
    EXPECT_EQ(read_file(path), "ABC");
    // The first install's end deletes only its own file; the second download goes on.
    delete_download_file(*first);
    EXPECT_EQ(read_file(path), "ABC");
    EXPECT_FALSE(download_file_size(*first).has_value());
    EXPECT_EQ(download_file_size(*slot.peek_download()), 3u);
    auto next = slot.append_chunk("REVG");
    ASSERT_TRUE(next.has_value()) << next.error();
    EXPECT_EQ(read_file(path), "ABCDEF");
}

TEST_F(DownloadSlotTest, TwoSlotsOnOneFolderEachDeleteOnlyTheirOwnFile) {
    // Two copies of the program share the folder: the later begin of a name takes it over.
    DownloadSlot other{korvan_folder_name};
    const std::string path = begin("setup.exe");
    ASSERT_TRUE(other.begin_download("setup.exe", std::nullopt).has_value());
    ASSERT_TRUE(other.append_chunk("TWFu").has_value());
    auto stale = slot.append_chunk("QUJD");
    ASSERT_FALSE(stale.has_value());
    EXPECT_EQ(stale.error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(slot.cancel_download().has_value());
    EXPECT_EQ(read_file(path), "Man");
    ASSERT_TRUE(other.append_chunk("TWFu").has_value());
    EXPECT_EQ(read_file(path), "ManMan");
    EXPECT_TRUE(other.cancel_download().has_value());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DownloadSlotTest, PlantedEntriesAreReplacedNeverReused) {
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
        ASSERT_TRUE(slot.append_chunk("TWFu").has_value()) << name;
        EXPECT_EQ(read_file(path), "Man") << name;
    }
    ::close(reader);
    EXPECT_EQ(read_file(precious), "precious");
}

TEST_F(DownloadSlotTest, AChunkWritesOnlyToTheDownloadsOwnFile) {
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
        auto refused = slot.append_chunk("TWFu");
        ASSERT_FALSE(refused.has_value()) << planting.what;
        EXPECT_EQ(refused.error(), planting.error) << planting.what;
        EXPECT_EQ(slot.peek_download()->received, 0u) << planting.what;
        EXPECT_FALSE(download_file_size(*slot.peek_download()).has_value()) << planting.what;
        // Nor does a cancel delete what it did not create.
        EXPECT_TRUE(slot.cancel_download().has_value());
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << planting.what;
        fs::remove(path);
    }
    EXPECT_EQ(read_file(precious), "precious");
}

TEST_F(DownloadSlotTest, ALaxFolderOfOursIsMadePrivateAForeignOneIsRefused) {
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
    DownloadSlot other{update_folder_name};
    auto refused = other.begin_download("Setup.exe", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Operation not permitted (os error 1)");
    EXPECT_FALSE(fs::exists(update / "Setup.exe"));
    ASSERT_EQ(::lstat(update.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0777u);  // not ours to change
}

TEST_F(DownloadSlotTest, TheFolderMustBeARealDirectory) {
    const fs::path elsewhere = scratch.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(folder.parent_path());
    fs::create_directory_symlink(elsewhere, folder);
    auto refused = slot.begin_download("Setup.exe", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove(folder);
    write_file(folder, "a file");
    EXPECT_EQ(slot.begin_download("Setup.exe", std::nullopt).error(), "Not a directory (os error 20)");
}

TEST_F(DownloadSlotTest, ATemporaryFolderThatCannotBeMadeAnswersTheSystemsText) {
    write_file(scratch.path() / "file", "");
    test::ScopedEnv under_a_file("TMPDIR", (scratch.path() / "file" / "tmp").string());
    auto refused = slot.begin_download("Setup.exe", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
}

TEST_F(DownloadSlotTest, CancelDeletesThePartialFileAndEmptiesTheSlot) {
    EXPECT_TRUE(slot.cancel_download().has_value());  // nothing to cancel: still no failure
    const std::string path = begin("Setup.exe");
    ASSERT_TRUE(slot.append_chunk("TWFu").has_value());
    EXPECT_TRUE(slot.cancel_download().has_value());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(slot.peek_download().has_value());
    EXPECT_EQ(slot.append_chunk("TWFu").error(), "no download in progress");
    EXPECT_TRUE(slot.cancel_download().has_value());
}

TEST_F(DownloadSlotTest, TheCompletenessCheckNamesTheRuleABrokenDownloadFails) {
    using Rule = std::optional<CompletenessRule>;
    struct Case {
        const char* what;
        std::optional<std::uint64_t> total;
        const char* chunk;                        // appended through the slot
        void (*change)(const std::string& path);  // then done to the file from outside, when set
        Rule broken;
    };
    const Case cases[] = {
        {"whole, no total", std::nullopt, "TWFu", nullptr, std::nullopt},
        {"whole, total met", 3, "TWFu", nullptr, std::nullopt},
        {"nothing received", std::nullopt, "", nullptr, CompletenessRule::file_holds_received},
        {"short of the total", 6, "TWFu", nullptr, CompletenessRule::received_meets_total},
        {"past the total", 2, "TWFu", nullptr, CompletenessRule::received_meets_total},
        {"file grew", std::nullopt, "TWFu",
         [](const std::string& path) { std::ofstream(path, std::ios::app) << "x"; },
         CompletenessRule::file_holds_received},
        {"file replaced", 3, "TWFu",
         [](const std::string& path) {
             fs::remove(path);
             write_file(path, "Man");
         },
         CompletenessRule::file_holds_received},
        {"file gone", 3, "TWFu", [](const std::string& path) { fs::remove(path); },
         CompletenessRule::file_holds_received},
    };
    for (const Case& c : cases) {
        const std::string path = begin("Setup.exe", c.total);
        ASSERT_TRUE(slot.append_chunk(c.chunk).has_value()) << c.what;
        if (c.change) c.change(path);
        auto download = slot.peek_download();
        ASSERT_TRUE(download.has_value()) << c.what;
        EXPECT_EQ(broken_completeness_rule(*download), c.broken) << c.what;
    }
}

TEST_F(DownloadSlotTest, TakeEmptiesTheSlotAndCopyKeepsIt) {
    EXPECT_EQ(slot.take_download().error(), "no download in progress");
    EXPECT_EQ(slot.peek_download().error(), "no download in progress");
    const std::string path = begin("Setup.exe", 3);
    ASSERT_TRUE(slot.append_chunk("TWFu").has_value());
    auto copied = slot.peek_download();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->received, 3u);
    EXPECT_TRUE(slot.peek_download().has_value());
    auto taken = slot.take_download();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->path, path);
    EXPECT_EQ(taken->total, 3u);
    EXPECT_FALSE(slot.peek_download().has_value());
    EXPECT_TRUE(fs::exists(path));  // the taker decides what becomes of the file
    EXPECT_EQ(slot.take_download().error(), "no download in progress");
}

TEST_F(DownloadSlotTest, AnAbnormalEndUnderTheLockPoisonsTheSlotForGood) {
    const std::string path = begin("Setup.exe");
    EXPECT_THROW(DownloadSlotProbe::locked(slot,
                                           [](std::optional<Download>& download) -> framework::Status {
                                               download->received = 99;
                                               throw std::runtime_error("half way");
                                           }),
                 std::runtime_error);
    EXPECT_TRUE(DownloadSlotProbe::poisoned(slot));
    const std::string poisoned = "state poisoned";
    EXPECT_EQ(slot.append_chunk("TWFu").error(), poisoned);
    EXPECT_EQ(slot.take_download().error(), poisoned);
    EXPECT_EQ(slot.peek_download().error(), poisoned);
    EXPECT_EQ(slot.cancel_download().error(), poisoned);
    // A begin still creates its file before it finds the slot poisoned.
    auto refused = slot.begin_download("Later.exe", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), poisoned);
    EXPECT_TRUE(fs::exists(folder / "Later.exe"));
    EXPECT_TRUE(fs::exists(path));
    // A bad chunk is still refused for what it is.
    EXPECT_EQ(slot.append_chunk("!").error(), "bad base64");
}

TEST(DownloadPaths, TextReplacesInvalidUtf8) {
    EXPECT_EQ(path_text("/tmp/a\xFF"
                        "b.exe"),
              "/tmp/a\uFFFDb.exe");
    EXPECT_EQ(path_text("/tmp/\u06A9.exe"), "/tmp/\u06A9.exe");
}

}  // namespace
}  // namespace kavro::downloads
