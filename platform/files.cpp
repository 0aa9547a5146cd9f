#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

namespace kavro::platform {

namespace fs = std::filesystem;

fs::path temp_dir() {
    const char* value = std::getenv("TMPDIR");
    if (value != nullptr && *value != '\0') return fs::path(value);
    return fs::path("/tmp");
}

namespace {

fs::path absolute_normal(const fs::path& path) {
    std::error_code ignored;
    fs::path absolute = fs::absolute(path, ignored);
    if (absolute.empty()) absolute = path;
    absolute = absolute.lexically_normal();
    if (!absolute.empty() && !absolute.has_filename()) absolute = absolute.parent_path();
    return absolute;
}

// Whether child is strictly below parent.
bool is_strictly_below(const fs::path& parent, const fs::path& child) {
    const fs::path relative = child.lexically_relative(parent);
    if (relative.empty() || relative == ".") return false;
    return *relative.begin() != "..";
}

}  // namespace

bool is_under_temp_dir(const fs::path& path) {
    return is_strictly_below(absolute_normal(temp_dir()), absolute_normal(path));
}

std::expected<void, OsError> check_private_dir(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::unexpected(last_os_error());
    if (!S_ISDIR(info.st_mode)) return std::unexpected(OsError{ENOTDIR});
    if (info.st_uid != ::geteuid()) return std::unexpected(OsError{EPERM});
    return {};
}

namespace {

std::expected<UniqueFd, OsError> open_folder_at(int at, const char* name) {
    int fd = -1;
    do {
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(last_os_error());
    return UniqueFd(fd);
}

// The folder at path, open, once check_private_dir has passed on it; made 0700 when others may enter it.
std::expected<UniqueFd, OsError> open_checked_private_dir(const fs::path& path) {
    if (auto checked = check_private_dir(path); !checked) return std::unexpected(checked.error());
    auto folder = open_folder_at(AT_FDCWD, path.c_str());
    if (!folder) return folder;
    // What was opened decides: the name may have changed since the check.
    struct stat info {};
    if (::fstat(folder->get(), &info) != 0) return std::unexpected(last_os_error());
    if (info.st_uid != ::geteuid()) return std::unexpected(OsError{EPERM});
    if ((info.st_mode & 077) != 0 && ::fchmod(folder->get(), 0700) != 0) {
        return std::unexpected(last_os_error());
    }
    return folder;
}

std::expected<void, OsError> check_own_file(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return std::unexpected(OsError{EINVAL});
    if (info.st_uid != ::geteuid()) return std::unexpected(OsError{EPERM});
    if (info.st_nlink != 1) return std::unexpected(OsError{EMLINK});
    return {};
}

FileStatus status_of(const struct stat& info) {
    return {{info.st_dev, info.st_ino}, static_cast<std::uint64_t>(info.st_size)};
}

std::expected<OwnFile, OsError> checked_own_file(UniqueFd fd) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_os_error());
    if (auto own = check_own_file(info); !own) return std::unexpected(own.error());
    return OwnFile{std::move(fd), status_of(info)};
}

}  // namespace

std::expected<UniqueFd, OsError> open_private_dir(const fs::path& parent, const fs::path& path) {
    const fs::path top = absolute_normal(parent);
    const fs::path target = absolute_normal(path);
    if (!is_strictly_below(top, target)) return std::unexpected(OsError{EINVAL});
    std::vector<fs::path> chain;
    for (fs::path step = target; step != top && is_strictly_below(top, step); step = step.parent_path()) {
        chain.push_back(step);
    }
    UniqueFd folder;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(last_os_error());
        auto opened = open_checked_private_dir(*it);
        if (!opened) return opened;
        folder = std::move(*opened);
    }
    return folder;
}

std::expected<void, OsError> ensure_private_dir(const fs::path& parent, const fs::path& path) {
    auto folder = open_private_dir(parent, path);
    if (!folder) return std::unexpected(folder.error());
    return {};
}

std::expected<UniqueFd, OsError> open_folder(const fs::path& path) {
    return open_folder_at(AT_FDCWD, path.c_str());
}

std::expected<void, OsError> hold_exclusive_lock(int fd, std::chrono::milliseconds patience) {
    // Never a flock that waits: the caller may be the event loop, and another process may hold it for good.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int failure = errno;
        if (failure == EINTR) continue;
        if (failure != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            return std::unexpected(OsError{failure});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

std::expected<FileStatus, OsError> own_file_status(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::unexpected(last_os_error());
    if (auto own = check_own_file(info); !own) return std::unexpected(own.error());
    return status_of(info);
}

std::expected<OwnFile, OsError> open_own_file(const fs::path& path, int flags) {
    auto fd = open_no_follow(path, flags | O_NONBLOCK);
    if (!fd) return std::unexpected(fd.error());
    return checked_own_file(std::move(*fd));
}

namespace {

std::expected<FileHold, OsError> hold_file_at(int folder, const char* name) {
    int fd = -1;
    do {
        fd = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(last_os_error());
    UniqueFd held(fd);
    struct stat info {};
    if (::fstat(held.get(), &info) != 0) return std::unexpected(last_os_error());
    return FileHold{std::move(held), {info.st_dev, info.st_ino}};
}

}  // namespace

std::expected<FileHold, OsError> hold_file(const fs::path& path) {
    return hold_file_at(AT_FDCWD, path.c_str());
}

std::expected<FileHold, OsError> replace_with_new_file(int folder, const std::string& name, mode_t mode) {
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) return std::unexpected(last_os_error());
    int fd = -1;
    do {
        fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(last_os_error());
    auto created = checked_own_file(UniqueFd(fd));
    if (!created) return std::unexpected(created.error());
    auto held = hold_file_at(folder, name.c_str());
    if (held && held->identity != created->status.identity) return std::unexpected(OsError{ENOENT});
    return held;
}

bool remove_if_same_file(int folder, const std::string& name, const FileIdentity& identity) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (FileIdentity{info.st_dev, info.st_ino} != identity) return false;
    return ::unlinkat(folder, name.c_str(), 0) == 0;
}

std::expected<UniqueFd, OsError> create_new_file(const fs::path& path, mode_t mode) {
    return open_no_follow(path, O_WRONLY | O_CREAT | O_EXCL, mode);
}

std::expected<UniqueFd, OsError> open_no_follow(const fs::path& path, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(last_os_error());
    return UniqueFd(fd);
}

std::expected<void, OsError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_os_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<void, OsError> write_small_file(const fs::path& path, std::string_view bytes, mode_t mode) {
    auto fd = open_no_follow(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (!fd) return std::unexpected(fd.error());
    if (auto written = write_all(fd->get(), bytes); !written) return written;
    if (::close(fd->release()) != 0) return std::unexpected(last_os_error());
    return {};
}

std::expected<std::string, OsError> read_small_file(const fs::path& path, std::size_t max_bytes) {
    // Non-blocking so that a FIFO put in place of the file cannot stall the reader.
    auto fd = open_no_follow(path, O_RDONLY | O_NONBLOCK);
    if (!fd) return std::unexpected(fd.error());
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) return std::unexpected(last_os_error());
    if (!S_ISREG(info.st_mode)) return std::unexpected(OsError{S_ISDIR(info.st_mode) ? EISDIR : EINVAL});
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd->get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_os_error());
        }
        if (got == 0) break;
        if (content.size() + static_cast<std::size_t>(got) > max_bytes)
            return std::unexpected(OsError{EFBIG});
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

std::expected<std::filesystem::path, OsError> own_executable_path() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::unexpected(last_os_error());
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);  // the path may have been cut short
    }
}

}  // namespace kavro::platform
