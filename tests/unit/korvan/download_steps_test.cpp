#include "src/korvan/download_steps.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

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
    // A link in place of the file: begin neither follows nor empties it.
    fs::create_symlink(target, folder / "Setup.exe");
    auto refused = begin_download(slot, korvan_folder_name, "Setup.exe", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_FALSE(slot.download.has_value());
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
