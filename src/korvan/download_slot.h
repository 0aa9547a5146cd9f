// The two download slots: each guards the one download in progress of its kind.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/files.h"

namespace kavro::korvan {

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

// A mutex over the download in progress, plus a mark that an operation failed abnormally while holding the
// lock; once set the slot is not used again.
struct DownloadSlot {
    DownloadSlot() = default;
    // Only for handing a new slot to the state registry, before any other thread can see it.
    DownloadSlot(DownloadSlot&& other) noexcept
        : download(std::move(other.download)), poisoned(other.poisoned.load()) {}

    std::mutex mutex;
    std::optional<Download> download;  // guarded by mutex
    std::atomic<bool> poisoned{false};
};

// Distinct types, so that the application's state registry keeps one of each.
struct KorvanDownloadSlot : DownloadSlot {};
struct UpdateDownloadSlot : DownloadSlot {};

}  // namespace kavro::korvan
