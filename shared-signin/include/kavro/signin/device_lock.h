// The device lock: the file "device.lock" in the shared sign-in folder orders every change of the shared
// sign-in between this program's tasks and the maker's other programs.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace kavro::signin {

// A held device lock. Ending it removes the lock file, but only while the file at the path is still the one
// this guard created (same device, inode and last-write time; the holder never rewrites it, and an inode
// number can come back for a successor's new file): a holder taken over as stale never removes its
// successor's lock. Within this program the check and the removal take turns with every takeover of a stale
// file (an flock of "device.lock.turn" beside it), so no successor can come between them.
class DeviceLock {
  public:
    DeviceLock(std::filesystem::path path, dev_t device, ino_t inode, timespec written);
    DeviceLock(DeviceLock&& other) noexcept;
    DeviceLock& operator=(DeviceLock&& other) noexcept;
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    ~DeviceLock();

    const std::filesystem::path& path() const { return path_; }
    bool armed() const { return armed_; }

  private:
    void release();

    std::filesystem::path path_;
    bool armed_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    timespec written_{};
};

struct LockFailure {
    enum class Kind { busy, io };
    Kind kind = Kind::busy;
    std::string text;  // the system's error text for an I/O failure
};

inline constexpr auto lock_poll_interval = std::chrono::milliseconds(40);
inline constexpr auto lock_stale_age = std::chrono::seconds(20);
// All work done under the lock ends within this time of taking it: well before a contender would take the
// lock over as stale and start a change of its own.
inline constexpr auto locked_work_limit = std::chrono::seconds(12);

// Whether a lock file last written at written (time since the epoch on the wall clock) is stale at now: more
// than 20 seconds old. Exactly 20 seconds is not stale, and neither is a time in the future.
bool lock_file_is_stale(std::chrono::nanoseconds written, std::chrono::nanoseconds now);

// Takes the lock, waiting up to timeout for a fresh lock held by someone else; a lock file last written more
// than 20 seconds ago is taken over. The takeover removes the file only while it is still the one judged
// stale, in turn with the other takeovers and releases, so of many contenders on one stale file one wins.
std::expected<DeviceLock, LockFailure> acquire_device_lock(const std::filesystem::path& folder,
                                                           std::chrono::milliseconds timeout);

}  // namespace kavro::signin
