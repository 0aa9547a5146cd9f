#include "src/korvan/download_steps.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/text.h"
#include "src/korvan/base64.h"
#include "src/korvan/installer_name.h"
#include "src/korvan/slot_lock.h"

namespace kavro::korvan {

namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> os_failure(const platform::OsError& error) {
    return std::unexpected(error.text());
}

// The slot's folder under the temporary folder, created when missing. The temporary folder is shared with
// other users, so the folder must be a real one of our own, mode 0700.
framework::Result<fs::path> download_folder(std::string_view folder_name) {
    const fs::path temp = platform::temp_dir();
    std::error_code failed;
    fs::create_directories(temp, failed);
    if (failed) return std::unexpected(platform::os_error_text(failed.value()));
    fs::path folder = temp / folder_name;
    if (auto made = platform::ensure_private_dir(temp, folder); !made) return os_failure(made.error());
    return folder;
}

}  // namespace

std::string path_text(const fs::path& path) {
    return platform::decode_utf8_lossy(path.native());
}

framework::Result<std::string> begin_download(DownloadSlot& slot, std::string_view folder_name,
                                              std::string_view requested_name,
                                              std::optional<std::uint64_t> total) {
    auto name = installer_kind(requested_name);
    if (!name) return std::unexpected(std::move(name.error()));
    auto folder = download_folder(folder_name);
    if (!folder) return std::unexpected(std::move(folder.error()));
    fs::path file = *folder / *name;
    // A link planted in the folder must not send the bytes elsewhere.
    auto created = platform::open_no_follow(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!created) return os_failure(created.error());
    created->reset();  // no handle stays open between commands

    return with_slot(slot, [&](std::optional<Download>& download) -> framework::Result<std::string> {
        download = Download{file, total.value_or(0), 0};
        return path_text(file);
    });
}

framework::Result<ChunkProgress> append_chunk(DownloadSlot& slot, std::string_view data) {
    auto bytes = decode_base64(data);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return append_bytes(slot, {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
}

framework::Result<ChunkProgress> append_bytes(DownloadSlot& slot, std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return with_slot(slot, [&](std::optional<Download>& download) -> framework::Result<ChunkProgress> {
        if (!download) return std::unexpected(std::string(no_download_text));
        auto file = platform::open_no_follow(download->path, O_WRONLY | O_APPEND);
        if (!file) return os_failure(file.error());
        if (auto written = platform::write_all(file->get(), text); !written)
            return os_failure(written.error());
        download->received += bytes.size();
        return ChunkProgress{download->received, download->total};
    });
}

framework::Result<Download> take_download(DownloadSlot& slot) {
    return with_slot(slot, [](std::optional<Download>& download) -> framework::Result<Download> {
        if (!download) return std::unexpected(std::string(no_download_text));
        return std::exchange(download, std::nullopt).value();
    });
}

framework::Result<Download> copy_download(DownloadSlot& slot) {
    return with_slot(slot, [](std::optional<Download>& download) -> framework::Result<Download> {
        if (!download) return std::unexpected(std::string(no_download_text));
        return *download;
    });
}

framework::Status cancel_download(DownloadSlot& slot) {
    // The file goes while the lock is held, so no chunk can be writing to it.
    return with_slot(slot, [](std::optional<Download>& download) -> framework::Status {
        if (auto taken = std::exchange(download, std::nullopt)) {
            std::error_code ignored;
            fs::remove(taken->path, ignored);
        }
        return {};
    });
}

std::optional<std::uintmax_t> nonempty_file_size(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return std::nullopt;
    return static_cast<std::uintmax_t>(info.st_size);
}

}  // namespace kavro::korvan
