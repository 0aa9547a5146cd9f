// Temporary folder and safe file creation for folders that other users may share.
#pragma once

#include <sys/types.h>

#include <cstddef>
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
// is a real directory (not a link) owned by the current user. Folders at or above parent are not touched.
// A folder that exists but fails the check is an error: ENOTDIR for a link or a non-directory, EPERM for
// another owner; EINVAL when path is not below parent.
std::expected<void, OsError> ensure_private_dir(const std::filesystem::path& parent,
                                                const std::filesystem::path& path);

// Checks, without creating anything, that path is a real directory owned by the current user.
std::expected<void, OsError> check_private_dir(const std::filesystem::path& path);

// Creates a new file for writing; fails with EEXIST when anything (a link included) is at path.
std::expected<UniqueFd, OsError> create_new_file(const std::filesystem::path& path, mode_t mode = 0600);

// Opens a file without following a link at its last component. flags are open(2) flags.
std::expected<UniqueFd, OsError> open_no_follow(const std::filesystem::path& path, int flags,
                                                mode_t mode = 0600);

// Writes all of bytes to fd, retrying short writes.
std::expected<void, OsError> write_all(int fd, std::string_view bytes);

// Replaces the content of the file at path (created when missing), without following a link.
std::expected<void, OsError> write_small_file(const std::filesystem::path& path, std::string_view bytes,
                                              mode_t mode = 0600);

// Reads the whole file at path, without following a link; fails with EFBIG past max_bytes.
std::expected<std::string, OsError> read_small_file(const std::filesystem::path& path,
                                                    std::size_t max_bytes = 1 << 20);

}  // namespace kavro::platform
