// The two steps that the catalogue and the update downloads share: begin a download, append a chunk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/result.h"
#include "src/korvan/download_slot.h"

namespace kavro::korvan {

// The slot's folders under the temporary folder.
inline constexpr std::string_view korvan_folder_name = "kavro-korvan";
inline constexpr std::string_view update_folder_name = "kavro-update";

// A path as text for the page; parts that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Gives the cleaned name in the slot's folder under the temporary folder a new empty file and makes it the
// slot's download, forgetting an earlier one (its file stays, unless it had the same name). Answers the path.
framework::Result<std::string> begin_download(DownloadSlot& slot, std::string_view folder_name,
                                              std::string_view requested_name,
                                              std::optional<std::uint64_t> total);

// The slot's counts after a chunk.
struct ChunkProgress {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
};

// Decodes the base64 text and appends it to the download's file, under the slot's lock from open to close.
framework::Result<ChunkProgress> append_chunk(DownloadSlot& slot, std::string_view data);
// Appends the bytes, already decoded, the same way.
framework::Result<ChunkProgress> append_bytes(DownloadSlot& slot, std::span<const std::uint8_t> bytes);

// Takes the download out of the slot, which is empty afterwards; "no download in progress" when it was.
framework::Result<Download> take_download(DownloadSlot& slot);

// A copy of the download in the slot, which keeps it.
framework::Result<Download> copy_download(DownloadSlot& slot);

// Takes the download out of the slot and deletes its file; nothing to take is no failure.
framework::Status cancel_download(DownloadSlot& slot);

// Deletes the download's file while its path still leads to it; a failure is ignored.
void delete_download_file(const Download& download);

// The size of the download's file when its path still leads to it, a regular file of ours, and it is not 0.
std::optional<std::uint64_t> download_file_size(const Download& download);

}  // namespace kavro::korvan
