#include "kavro/signin/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "kavro/signin/folder.h"
#include "platform/files.h"

namespace kavro::signin {

namespace fs = std::filesystem;

DeviceLock::DeviceLock(fs::path path, dev_t device, ino_t inode, timespec written)
    : path_(std::move(path)), armed_(true), device_(device), inode_(inode), written_(written) {}

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::move(other.path_)),
      armed_(std::exchange(other.armed_, false)),
      device_(other.device_),
      inode_(other.inode_),
      written_(other.written_) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        armed_ = std::exchange(other.armed_, false);
        device_ = other.device_;
        inode_ = other.inode_;
        written_ = other.written_;
    }
    return *this;
}

DeviceLock::~DeviceLock() {
    release();
}

namespace {

using Nanos = std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

// Takeovers of a stale lock and the guards' releases take turns on an flock of this file beside the lock
// file: between judging a file and removing it, nobody else can remove it and create their own. The file
// itself stays; the lock file keeps the form the maker's other programs know.
constexpr const char* turn_file_name = "device.lock.turn";

// The longest a release waits for its turn; a guard that gives up leaves its file to go stale.
constexpr auto release_turn_wait = std::chrono::seconds(1);

Nanos wall_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::seconds(now.tv_sec) + Nanos(now.tv_nsec);
}

bool same_file(const struct stat& info, dev_t device, ino_t inode, timespec written) {
    return info.st_dev == device && info.st_ino == inode && info.st_mtim.tv_sec == written.tv_sec &&
           info.st_mtim.tv_nsec == written.tv_nsec;
}

bool is_stale(const struct stat& info) {
    return lock_file_is_stale(std::chrono::seconds(info.st_mtim.tv_sec) + Nanos(info.st_mtim.tv_nsec),
                              wall_now());
}

// Takes the turn (an exclusive flock of the turn file in folder), trying until `until` and at least once.
// The turn is held while the descriptor is open. nullopt: another has it. An empty descriptor: the turn file
// cannot be used at all, and the caller goes on alone, as it would without one.
std::optional<platform::UniqueFd> take_turn(const fs::path& folder, Clock::time_point until) {
    auto file = platform::open_no_follow(folder / turn_file_name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (!file) return platform::UniqueFd();
    for (;;) {
        if (::flock(file->get(), LOCK_EX | LOCK_NB) == 0) return std::move(*file);
        if (errno != EWOULDBLOCK && errno != EINTR) return platform::UniqueFd();
        if (Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Removes the lock file at path if it is still the stale file `seen`. True when the caller should try to
// create the lock at once: the file was removed, is gone, or was replaced meanwhile.
bool remove_if_still_stale(const fs::path& path, const struct stat& seen, Clock::time_point until) {
    const auto turn = take_turn(path.parent_path(), until);
    if (!turn) return false;
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0) return errno == ENOENT;
    if (!same_file(now, seen.st_dev, seen.st_ino, seen.st_mtim)) return true;
    if (!is_stale(now)) return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

void DeviceLock::release() {
    if (!armed_) return;
    armed_ = false;
    // In turn with the takeovers: a successor that took this file over as stale cannot slip its own file in
    // between the check and the removal.
    const auto turn = take_turn(path_.parent_path(), Clock::now() + release_turn_wait);
    if (!turn) return;
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && same_file(info, device_, inode_, written_))
        ::unlink(path_.c_str());
}

bool lock_file_is_stale(std::chrono::nanoseconds written, std::chrono::nanoseconds now) {
    return now > written && now - written > lock_stale_age;
}

std::expected<DeviceLock, LockFailure> acquire_device_lock(const fs::path& folder,
                                                           std::chrono::milliseconds timeout) {
    std::string error_text;
    if (!prepare_signin_dir(folder, &error_text)) {
        return std::unexpected(LockFailure{LockFailure::Kind::io, error_text});
    }
    const auto started = Clock::now();
    const fs::path path = folder / "device.lock";
    for (;;) {
        auto created = platform::create_new_file(path);
        if (created) {
            (void)platform::write_all(created->get(), std::to_string(::getpid()));
            struct stat info {};
            ::fstat(created->get(), &info);  // after the write: its time is the file's for good
            return DeviceLock(path, info.st_dev, info.st_ino, info.st_mtim);
        }
        if (created.error().code != EEXIST) {
            return std::unexpected(LockFailure{LockFailure::Kind::io, created.error().text()});
        }
        // A stale file that cannot be removed is waited on like a fresh one, so the wait still ends in time.
        // A file that cannot be read (it vanished meanwhile) or lies in the future is not stale.
        struct stat seen {};
        if (::lstat(path.c_str(), &seen) == 0 && is_stale(seen) &&
            remove_if_still_stale(path, seen, std::max(Clock::now(), started + timeout))) {
            continue;
        }
        if (Clock::now() - started >= timeout) {
            return std::unexpected(LockFailure{LockFailure::Kind::busy, {}});
        }
        std::this_thread::sleep_for(lock_poll_interval);
    }
}

}  // namespace kavro::signin
