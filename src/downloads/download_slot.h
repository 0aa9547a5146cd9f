// The download slots: each guards the one download in progress of its kind, which a page begins, fills chunk
// by chunk and hands to its install command, or cancels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/result.h"
#include "platform/files.h"

namespace kavro::downloads {

// One download in progress.
struct Download {
    std::filesystem::path path;  // the file being written
    std::uint64_t total = 0;     // the size the page announced; 0 when it gave none
    std::uint64_t received = 0;  // bytes appended so far
    // The file the begin created, held so that no later file can take on its identity: the path is used,
    // and deleted, only while it still leads to this file.
    std::shared_ptr<const platform::FileHold> file;

    // Whether identity is that of the download's own file.
    bool is_own_file(const platform::FileIdentity& identity) const {
        return file && file->identity == identity;
    }
};

// The slot's counts after a chunk.
struct ChunkProgress {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
};

// What a finished download must be before it is installed; each install answers a broken rule its own way.
enum class CompletenessRule : std::uint8_t {
    file_holds_received,   // the path still leads to the download's own file, and it holds the bytes received
    received_meets_total,  // a total the page announced is what was received
};

// The first rule the download breaks, or none when it is complete. An empty file is never complete.
std::optional<CompletenessRule> broken_completeness_rule(const Download& download);

// The size of the download's file when its path still leads to it, a regular file of ours, and it is not 0.
std::optional<std::uint64_t> download_file_size(const Download& download);

// Deletes the download's file while its path still leads to it; a failure is ignored.
void delete_download_file(const Download& download);

// A path as text for the page; parts that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

inline constexpr std::string_view state_poisoned_text = "state poisoned";
inline constexpr std::string_view no_download_text = "no download in progress";

// The download in progress of one kind, behind a lock of its own, with a poisoned mark: once an operation has
// ended abnormally while holding the lock, the record may be half changed, and every later operation answers
// "state poisoned".
class DownloadSlot {
  public:
    // folder_name: the slot's folder under the temporary folder.
    explicit DownloadSlot(std::string_view folder_name) : folder_name_(folder_name) {}
    DownloadSlot(const DownloadSlot&) = delete;
    DownloadSlot& operator=(const DownloadSlot&) = delete;

    // Gives the cleaned name in the slot's folder a new empty file and makes it the slot's download,
    // forgetting an earlier one (its file stays, unless it had the same name). Answers the path.
    framework::Result<std::string> begin_download(std::string_view requested_name,
                                                  std::optional<std::uint64_t> total);
    // Decodes the base64 text and appends it to the download's file, under the lock from open to close.
    framework::Result<ChunkProgress> append_chunk(std::string_view data);
    // Appends the bytes, already decoded, the same way.
    framework::Result<ChunkProgress> append_bytes(std::span<const std::uint8_t> bytes);
    // Takes the download out of the slot, which is empty afterwards; "no download in progress" when it was.
    framework::Result<Download> take_download();
    // A copy of the download, which the slot keeps.
    framework::Result<Download> peek_download();
    // Takes the download out of the slot and deletes its file; nothing to take is no failure.
    framework::Status cancel_download();

  private:
    friend struct DownloadSlotProbe;  // lets the tests end an operation abnormally under the lock

    // Runs body(download_) under the lock and gives its result, a framework::Result. A body that throws
    // poisons the slot for good; the exception goes on to the caller.
    template <class Body>
    auto locked(Body&& body) -> std::invoke_result_t<Body&, std::optional<Download>&> {
        using Answer = std::invoke_result_t<Body&, std::optional<Download>&>;
        std::lock_guard lock(mutex_);
        if (poisoned_) return Answer(std::unexpect, std::string(state_poisoned_text));
        try {
            return body(download_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    std::string_view folder_name_;
    std::mutex mutex_;
    std::optional<Download> download_;  // guarded by mutex_
    bool poisoned_ = false;             // guarded by mutex_
};

// The slots' folders under the temporary folder.
inline constexpr std::string_view korvan_folder_name = "kavro-korvan";
inline constexpr std::string_view update_folder_name = "kavro-update";

// The program's two slots, each independent of the other. The setup hook registers them as one managed value,
// made in place, before any page can call a download command.
struct DownloadSlots {
    DownloadSlot korvan{korvan_folder_name};  // the maker's programs from the catalogue
    DownloadSlot update{update_folder_name};  // the shell's own update
};

}  // namespace kavro::downloads
