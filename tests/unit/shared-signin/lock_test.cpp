#include "kavro/signin/device_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "test_env.h"

#ifndef KAVRO_LOCK_HELPER
#error "KAVRO_LOCK_HELPER must name the helper program"
#endif

namespace kavro::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets the file's last-write time to now minus age.
void age_file(const fs::path& path, std::chrono::seconds age) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec times[2] = {now, now};
    times[1].tv_sec -= age.count();
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

platform::ProcessSpec helper(const fs::path& folder, int timeout_ms, int hold_ms, int rounds,
                             const std::string& mark_file = {}) {
    platform::ProcessSpec spec{.program = KAVRO_LOCK_HELPER,
                               .arguments = {folder.string(), std::to_string(timeout_ms),
                                             std::to_string(hold_ms), std::to_string(rounds)},
                               .output = platform::OutputMode::capture};
    if (!mark_file.empty()) spec.arguments.push_back(mark_file);
    return spec;
}

// Starts a helper that holds the lock for hold_ms and waits until it has it.
platform::ChildProcess start_holder(const fs::path& folder, int hold_ms) {
    auto child = platform::start_process(helper(folder, 0, hold_ms, 1));
    EXPECT_TRUE(child);
    for (int i = 0; i < 1000 && !fs::exists(folder / "device.lock"); ++i) std::this_thread::sleep_for(5ms);
    return std::move(*child);
}

TEST(DeviceLock, CreatesHoldsAndRemovesTheFile) {
    TempFolder temp;
    const fs::path folder = temp.path() / "a" / "b";
    {
        auto lock = acquire_device_lock(folder, 0ms);
        ASSERT_TRUE(lock);
        EXPECT_TRUE(lock->armed());
        EXPECT_EQ(*platform::read_small_file(folder / "device.lock"), std::to_string(getpid()));
        auto second = acquire_device_lock(folder, 0ms);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().kind, LockFailure::Kind::busy);

        DeviceLock moved = std::move(*lock);
        EXPECT_FALSE(lock->armed());
        EXPECT_TRUE(moved.armed());
    }
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
    EXPECT_TRUE(acquire_device_lock(folder, 0ms));
}

TEST(DeviceLock, GuardRemovesOnlyTheFileItCreated) {
    TempFolder temp;
    const fs::path path = temp.path() / "device.lock";
    {
        auto lock = acquire_device_lock(temp.path(), 0ms);
        ASSERT_TRUE(lock);
        // Taken over as stale meanwhile: a successor removed our file and created its own, which may even
        // get the same inode number back.
        fs::remove(path);
        ASSERT_TRUE(platform::write_small_file(path, "4242"));
        age_file(path, 0s);
    }
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(*platform::read_small_file(path), "4242");
}

TEST(DeviceLock, StaleMeansMoreThanTwentySecondsOld) {
    const std::chrono::nanoseconds now = 1767139200s;
    struct Case {
        std::chrono::nanoseconds age;
        bool stale;
    };
    const Case cases[] = {
        {0s, false}, {19s, false}, {20s, false}, {20s + 100ns, true}, {20s + 1ns, true}, {-60s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(lock_file_is_stale(now - c.age, now), c.stale) << c.age.count();
}

TEST(DeviceLock, StaleFileIsTakenOverFreshOneIsNot) {
    TempFolder temp;
    const fs::path path = temp.path() / "device.lock";
    ASSERT_TRUE(platform::write_small_file(path, "1"));
    age_file(path, 19s);
    auto fresh = acquire_device_lock(temp.path(), 0ms);
    ASSERT_FALSE(fresh);
    EXPECT_EQ(fresh.error().kind, LockFailure::Kind::busy);

    age_file(path, -60s);  // written in the future: not stale either
    EXPECT_FALSE(acquire_device_lock(temp.path(), 0ms));

    age_file(path, 21s);
    auto taken = acquire_device_lock(temp.path(), 0ms);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*platform::read_small_file(path), std::to_string(getpid()));

    // A stale link in its place is removed, never followed.
    taken = std::unexpected(LockFailure{});
    ASSERT_TRUE(platform::write_small_file(temp.path() / "target", "keep"));
    fs::create_symlink(temp.path() / "target", path);
    age_file(path, 30s);
    EXPECT_TRUE(acquire_device_lock(temp.path(), 0ms));
    EXPECT_EQ(*platform::read_small_file(temp.path() / "target"), "keep");
}

TEST(DeviceLock, WithoutAUsableTurnFileTakeoverAndReleaseStillWork) {
    TempFolder temp;
    const fs::path path = temp.path() / "device.lock";
    fs::create_directory(temp.path() / "device.lock.turn");  // cannot be opened for an flock
    ASSERT_TRUE(platform::write_small_file(path, "1"));
    age_file(path, 60s);
    {
        auto taken = acquire_device_lock(temp.path(), 0ms);
        ASSERT_TRUE(taken);
        EXPECT_EQ(*platform::read_small_file(path), std::to_string(getpid()));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(DeviceLock, UnusableFolderIsAnIoFailure) {
    TempFolder temp;
    ASSERT_TRUE(platform::write_small_file(temp.path() / "file", ""));
    auto lock = acquire_device_lock(temp.path() / "file" / "sub", 0ms);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind, LockFailure::Kind::io);
    EXPECT_EQ(lock.error().text, "Not a directory (os error 20)");

    // Below the shared temporary folder, a link is refused as the folder.
    ScopedEnv tmpdir("TMPDIR", temp.path().string());
    fs::create_directory(temp.path() / "theirs");
    fs::create_directory_symlink(temp.path() / "theirs", temp.path() / "kavro-signin-x");
    auto linked = acquire_device_lock(temp.path() / "kavro-signin-x", 0ms);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().kind, LockFailure::Kind::io);
    EXPECT_FALSE(fs::exists(temp.path() / "theirs" / "device.lock"));
}

// Identity of the file at path, or nullopt when nothing is there.
std::optional<std::pair<dev_t, ino_t>> file_at(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

// Threads of one program meet a lock file that a holder left behind a minute ago, all at once, trial after
// trial. Each winner keeps its lock until every contender has tried, so two holders at once would be seen.
// With `old_holder`, the guard of that stale file ends at the same moment, as a holder that outlived the
// staleness does.
void contend_on_stale_file(bool old_holder) {
    TempFolder temp;
    const fs::path path = temp.path() / "device.lock";
    constexpr int trials = 400;
    constexpr int contenders = 6;
    for (int trial = 0; trial < trials; ++trial) {
        ASSERT_TRUE(platform::write_small_file(path, "1"));
        age_file(path, 60s);
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        std::optional<DeviceLock> stale_guard;
        if (old_holder) stale_guard.emplace(path, info.st_dev, info.st_ino, info.st_mtim);

        const int threads = contenders + (old_holder ? 1 : 0);
        std::barrier start(threads);
        std::barrier tried(threads);
        std::atomic<int> holders = 0;
        std::atomic<int> lost_files = 0;
        std::vector<std::jthread> running;
        if (old_holder) {
            running.emplace_back([&] {
                start.arrive_and_wait();
                stale_guard.reset();
                tried.arrive_and_wait();
            });
        }
        for (int i = 0; i < contenders; ++i) {
            running.emplace_back([&] {
                start.arrive_and_wait();
                auto lock = acquire_device_lock(temp.path(), 0ms);
                const auto mine = lock ? file_at(path) : std::nullopt;
                if (lock) ++holders;
                tried.arrive_and_wait();
                // Every other contender and the old guard are done: the holder's file must still be there.
                if (lock && (!mine || file_at(path) != mine)) ++lost_files;
            });
        }
        running.clear();
        // A contender whose one try meets the old guard's release taking its turn answers busy, so with an
        // old guard no holder at all is a right outcome too; two never are.
        if (old_holder) {
            ASSERT_LE(holders.load(), 1) << "trial " << trial;
        } else {
            ASSERT_EQ(holders.load(), 1) << "trial " << trial;
        }
        ASSERT_EQ(lost_files.load(), 0) << "trial " << trial;
        ASSERT_FALSE(fs::exists(path)) << "trial " << trial;
    }
}

TEST(DeviceLockThreads, ContendersOnAStaleFileLeaveExactlyOneHolder) {
    contend_on_stale_file(false);
}

TEST(DeviceLockThreads, StaleHoldersReleaseNeverRemovesItsSuccessorsFile) {
    contend_on_stale_file(true);
}

TEST(DeviceLockProcesses, ContendersNeverHoldItTogether) {
    TempFolder temp;
    const fs::path folder = temp.path() / "lock";
    const fs::path marks = temp.path() / "marks";
    ASSERT_TRUE(platform::write_small_file(marks, ""));
    std::vector<platform::ChildProcess> children;
    for (int i = 0; i < 6; ++i) {
        auto child = platform::start_process(helper(folder, 20000, 15, 8, marks.string()));
        ASSERT_TRUE(child) << child.error();
        children.push_back(std::move(*child));
    }
    std::string every_round;
    for (int i = 0; i < 8; ++i) every_round += "acquired\n";
    for (auto& child : children) {
        auto result = child.wait();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status.code, 0) << result->output;
        EXPECT_EQ(result->output, every_round);
    }
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

TEST(DeviceLockProcesses, FreshLockElsewhereGivesBusyAfterTheTimeout) {
    TempFolder temp;
    auto holder = start_holder(temp.path(), 3600);
    const auto started = std::chrono::steady_clock::now();
    auto lock = acquire_device_lock(temp.path(), 3s);
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind, LockFailure::Kind::busy);
    EXPECT_GE(waited, 3s);  // it waited the whole time-out, not less
    auto result = holder.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output, "acquired\n");
}

TEST(DeviceLockProcesses, WaiterGetsTheLockOnceTheHolderEnds) {
    TempFolder temp;
    auto holder = start_holder(temp.path(), 300);
    auto lock = acquire_device_lock(temp.path(), 10s);
    ASSERT_TRUE(lock);
    EXPECT_EQ(*platform::read_small_file(temp.path() / "device.lock"), std::to_string(getpid()));
    ASSERT_TRUE(holder.wait());
}

}  // namespace
}  // namespace kavro::signin
