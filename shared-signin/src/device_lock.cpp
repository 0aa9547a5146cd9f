#include "shared-signin/src/device_lock.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "platform/files.h"
#include "shared-signin/src/folder.h"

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

void DeviceLock::release() {
    if (!armed_) return;
    armed_ = false;
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_ &&
        info.st_mtim.tv_sec == written_.tv_sec && info.st_mtim.tv_nsec == written_.tv_nsec) {
        ::unlink(path_.c_str());
    }
}

namespace {

using Nanos = std::chrono::nanoseconds;

Nanos wall_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::seconds(now.tv_sec) + Nanos(now.tv_nsec);
}

// Whether the file at path was last written more than 20 seconds ago. A time that cannot be read (the file
// vanished) or lies in the future is not stale.
bool is_stale(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    return lock_file_is_stale(std::chrono::seconds(info.st_mtim.tv_sec) + Nanos(info.st_mtim.tv_nsec),
                              wall_now());
}

}  // namespace

bool lock_file_is_stale(std::chrono::nanoseconds written, std::chrono::nanoseconds now) {
    return now > written && now - written > lock_stale_age;
}

std::expected<DeviceLock, LockFailure> acquire_device_lock(const fs::path& folder,
                                                           std::chrono::milliseconds timeout) {
    std::string error_text;
    if (!prepare_signin_dir(folder, &error_text)) {
        return std::unexpected(LockFailure{LockFailure::Kind::io, error_text});
    }
    const auto started = std::chrono::steady_clock::now();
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
        if (is_stale(path) && (::unlink(path.c_str()) == 0 || errno == ENOENT)) continue;
        if (std::chrono::steady_clock::now() - started >= timeout) {
            return std::unexpected(LockFailure{LockFailure::Kind::busy, {}});
        }
        std::this_thread::sleep_for(lock_poll_interval);
    }
}

}  // namespace kavro::signin
