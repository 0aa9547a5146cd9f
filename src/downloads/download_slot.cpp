#include "src/downloads/download_slot.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/text.h"
#include "src/downloads/base64.h"
#include "src/downloads/installer_name.h"

namespace kavro::downloads {

namespace fs = std::filesystem;

namespace {

// The folder's lock is held for a few system calls at a time; longer means a holder that never lets go, and
// the caller may be the event loop.
constexpr std::chrono::milliseconds folder_lock_patience{250};

std::unexpected<std::string> os_failure(const platform::OsError& error) {
    return std::unexpected(error.text());
}

struct DownloadFolder {
    fs::path path;
    platform::UniqueFd fd;
};

// The slot's folder under the temporary folder, created when missing. The temporary folder is shared with
// other users, so the folder must be a real one of our own, mode 0700.
framework::Result<DownloadFolder> download_folder(std::string_view folder_name) {
    const fs::path temp = platform::temp_dir();
    std::error_code failed;
    fs::create_directories(temp, failed);
    if (failed) return std::unexpected(platform::os_error_text(failed.value()));
    fs::path folder = temp / folder_name;
    auto opened = platform::open_private_dir(temp, folder);
    if (!opened) return os_failure(opened.error());
    return DownloadFolder{std::move(folder), std::move(*opened)};
}

}  // namespace

std::string path_text(const fs::path& path) {
    return platform::decode_utf8_lossy(path.native());
}

std::optional<std::uint64_t> download_file_size(const Download& download) {
    auto status = platform::own_file_status(download.path);
    if (!status || !download.is_own_file(status->identity) || status->size == 0) return std::nullopt;
    return status->size;
}

std::optional<CompletenessRule> broken_completeness_rule(const Download& download) {
    const auto size = download_file_size(download);
    if (!size || *size != download.received) return CompletenessRule::file_holds_received;
    if (download.total != 0 && download.total != download.received)
        return CompletenessRule::received_meets_total;
    return std::nullopt;
}

void delete_download_file(const Download& download) {
    auto folder = platform::open_folder(download.path.parent_path());
    if (!folder) return;
    // Under the folder's lock, so that no begin puts a new file under the name between the test and the
    // unlink.
    if (!platform::hold_exclusive_lock(folder->get(), folder_lock_patience)) return;
    if (download.file) {
        (void)platform::remove_if_same_file(folder->get(), download.path.filename().string(),
                                            download.file->identity);
    }
}

framework::Result<std::string> DownloadSlot::begin_download(std::string_view requested_name,
                                                            std::optional<std::uint64_t> total) {
    auto name = installer_kind(requested_name);
    if (!name) return std::unexpected(std::move(name.error()));
    auto folder = download_folder(folder_name_);
    if (!folder) return std::unexpected(std::move(folder.error()));
    fs::path file = folder->path / *name;
    // A file of its own, never an earlier one that an install may still be reading: no other begin or delete,
    // of this copy of the program or another, comes between the unlink and the create.
    if (auto folder_locked = platform::hold_exclusive_lock(folder->fd.get(), folder_lock_patience);
        !folder_locked)
        return os_failure(folder_locked.error());
    auto created = platform::replace_with_new_file(folder->fd.get(), *name);
    if (!created) return os_failure(created.error());
    folder->fd.reset();  // the lock ends with it; only the hold, which cannot read or write, stays
    auto held = std::make_shared<const platform::FileHold>(std::move(*created));

    return locked([&](std::optional<Download>& download) -> framework::Result<std::string> {
        download = Download{file, total.value_or(0), 0, std::move(held)};
        return path_text(file);
    });
}

framework::Result<ChunkProgress> DownloadSlot::append_chunk(std::string_view data) {
    auto bytes = decode_base64(data);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return append_bytes({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
}

framework::Result<ChunkProgress> DownloadSlot::append_bytes(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return locked([&](std::optional<Download>& download) -> framework::Result<ChunkProgress> {
        if (!download) return std::unexpected(std::string(no_download_text));
        auto file = platform::open_own_file(download->path, O_WRONLY | O_APPEND);
        if (!file) return os_failure(file.error());
        // Another file under the name is not this download's: its own is gone.
        if (!download->is_own_file(file->status.identity)) return os_failure(platform::OsError{ENOENT});
        if (auto written = platform::write_all(file->fd.get(), text); !written)
            return os_failure(written.error());
        download->received += bytes.size();
        return ChunkProgress{download->received, download->total};
    });
}

framework::Result<Download> DownloadSlot::take_download() {
    return locked([](std::optional<Download>& download) -> framework::Result<Download> {
        if (!download) return std::unexpected(std::string(no_download_text));
        return std::exchange(download, std::nullopt).value();
    });
}

framework::Result<Download> DownloadSlot::peek_download() {
    return locked([](std::optional<Download>& download) -> framework::Result<Download> {
        if (!download) return std::unexpected(std::string(no_download_text));
        return *download;
    });
}

framework::Status DownloadSlot::cancel_download() {
    // The file goes while the lock is held, so no chunk can be writing to it.
    return locked([](std::optional<Download>& download) -> framework::Status {
        if (auto taken = std::exchange(download, std::nullopt)) delete_download_file(*taken);
        return {};
    });
}

}  // namespace kavro::downloads
