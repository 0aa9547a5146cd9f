// Temporary folder and safe file creation for folders that other users may share.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os_error.h"
#include "platform/unique_fd.h"

namespace kavro::platform {

// The user's temporary folder: $TMPDIR when set and not empty, else /tmp.
std::filesystem::path temp_dir();

// The running program's own executable file, as the kernel names it.
std::expected<std::filesystem::path, OsError> own_executable_path();

// Whether path lies below temp_dir() (compared lexically, both made absolute and normal).
bool is_under_temp_dir(const std::filesystem::path& path);

// Creates path (mode 0700) and any missing folders between parent and path, also 0700, and checks that each
// is a real directory (not a link) owned by the current user; one of ours that others may enter is made 0700.
// Folders at or above parent are not touched. A folder that exists but fails the check is an error: ENOTDIR
// for a link or a non-directory, EPERM for another owner; EINVAL when path is not below parent.
std::expected<void, OsError> ensure_private_dir(const std::filesystem::path& parent,
                                                const std::filesystem::path& path);

// ensure_private_dir, giving the checked folder open, so that work in it does not look the path up again.
std::expected<UniqueFd, OsError> open_private_dir(const std::filesystem::path& parent,
                                                  const std::filesystem::path& path);

// Opens a folder for its descriptor (locks, names relative to it), without following a link.
std::expected<UniqueFd, OsError> open_folder(const std::filesystem::path& path);

// Takes the exclusive lock of an open file or folder, trying for at most patience; it ends when the
// descriptor closes. Every open of the same folder competes, in this process and in others. Someone who still
// holds it then (a process that never lets go) gives EWOULDBLOCK.
std::expected<void, OsError> hold_exclusive_lock(int fd, std::chrono::milliseconds patience);

// Checks, without creating anything, that path is a real directory owned by the current user.
std::expected<void, OsError> check_private_dir(const std::filesystem::path& path);

// Creates a new file for writing; fails with EEXIST when anything (a link included) is at path.
std::expected<UniqueFd, OsError> create_new_file(const std::filesystem::path& path, mode_t mode = 0600);

// Opens a file without following a link at its last component. flags are open(2) flags.
std::expected<UniqueFd, OsError> open_no_follow(const std::filesystem::path& path, int flags,
                                                mode_t mode = 0600);

// Which file a name led to: a path names the same file again only while it leads to the same device and
// inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    FileIdentity identity;
    std::uint64_t size = 0;
};

// A file of the current user, open.
struct OwnFile {
    UniqueFd fd;
    FileStatus status;
};

// The status of the file at path, without following a link, when it is a regular file of the current user
// with one link: EINVAL for anything else than a regular file, EPERM for another owner, EMLINK for a file
// that another name also leads to.
std::expected<FileStatus, OsError> own_file_status(const std::filesystem::path& path);

// Opens the file at path without following a link and without waiting (a FIFO in its place cannot stall
// the caller), and keeps it only when it passes the test of own_file_status. flags are open(2) flags.
std::expected<OwnFile, OsError> open_own_file(const std::filesystem::path& path, int flags);

// A hold on a file that gives no access to its content (an O_PATH descriptor). While it is held the file's
// inode is not freed, so no file made later can take on its identity.
struct FileHold {
    UniqueFd fd;
    FileIdentity identity;
};

// Holds the file at path, without following a link.
std::expected<FileHold, OsError> hold_file(const std::filesystem::path& path);

// Gives the name in folder (an open folder) a new empty file of its own and holds it: whatever the name held
// is unlinked first, then the file is created exclusively. Whoever still has the old file open keeps it.
// Callers that may race with each other or with remove_if_same_file hold the folder's lock.
std::expected<FileHold, OsError> replace_with_new_file(int folder, const std::string& name,
                                                       mode_t mode = 0600);

// Unlinks the name in folder only while it leads to identity. Whether it did.
bool remove_if_same_file(int folder, const std::string& name, const FileIdentity& identity);

// Writes all of bytes to fd, retrying short writes.
std::expected<void, OsError> write_all(int fd, std::string_view bytes);

// Replaces the content of the file at path (created when missing), without following a link.
std::expected<void, OsError> write_small_file(const std::filesystem::path& path, std::string_view bytes,
                                              mode_t mode = 0600);

// Reads the whole file at path, without following a link; fails with EFBIG past max_bytes.
std::expected<std::string, OsError> read_small_file(const std::filesystem::path& path,
                                                    std::size_t max_bytes = 1 << 20);

}  // namespace kavro::platform
