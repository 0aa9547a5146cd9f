#include "src/korvan/launch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "framework/arguments.h"
#include "platform/process.h"
#include "platform/text.h"
#include "src/korvan/maker_names.h"

namespace kavro::korvan {

namespace fs = std::filesystem;

std::expected<FolderListing, platform::OsError> FolderListing::open(const fs::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return std::unexpected(platform::last_os_error());
    return FolderListing(folder, listing);
}

FolderListing::FolderListing(FolderListing&& other) noexcept
    : folder_(std::move(other.folder_)), listing_(std::exchange(other.listing_, nullptr)) {}

FolderListing::~FolderListing() {
    if (listing_ != nullptr) ::closedir(listing_);
}

std::optional<std::string> FolderListing::next() {
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing_);
        if (entry == nullptr) return std::nullopt;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") return std::string(name);
    }
}

bool is_program_name(std::string_view name) {
    const std::string lowered = platform::unicode_lowercase(name);
    return lowered.ends_with(".exe") && !lowered.starts_with("unins");
}

std::vector<fs::path> find_executables(FolderListing& listing) {
    std::vector<fs::path> programs;
    while (auto name = listing.next()) {
        if (is_program_name(*name)) programs.push_back(listing.folder() / *name);
    }
    return programs;
}

bool passes_maker_test(const fs::path& path) {
    if (std::ranges::any_of(path, [](const fs::path& part) { return part == ".."; })) return false;
    const std::string lowered = platform::unicode_lowercase(path.native());
    return lowered.find(maker_name_latin) != std::string::npos ||
           lowered.find(maker_name_persian) != std::string::npos;
}

namespace {

std::string_view without_outer_quotes(std::string_view text) {
    const std::size_t first = text.find_first_not_of('"');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of('"') + 1 - first);
}

}  // namespace

framework::CommandResult kavro_korvan_launch(const framework::PageCall& call) {
    auto requested = framework::args::text(call, "path");
    if (!requested) return std::unexpected(requested.error());
    const fs::path path(without_outer_quotes(*requested));
    if (!passes_maker_test(path)) return std::unexpected(std::string("not a Kavro program"));

    // The system would read a path only up to a NUL byte, so such a path names no file at all: otherwise the
    // maker test could pass on text that the system never sees.
    struct stat info {};
    if (path.native().find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
        return std::unexpected(std::string("not installed"));
    }
    const bool folder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);

    fs::path program = path;
    if (folder) {
        auto listing = FolderListing::open(path);
        if (!listing) return std::unexpected(listing.error().text());
        std::vector<fs::path> programs = find_executables(*listing);
        if (programs.empty()) return std::unexpected(std::string("no program in this folder"));
        // By component, each by code point (the bytes of UTF-8 sort the same): "Setup.exe" before "app.exe".
        std::sort(programs.begin(), programs.end());
        program = std::move(programs.front());
    }
    auto started = platform::start_detached({.program = "explorer.exe", .arguments = {program.string()}});
    if (!started) return std::unexpected(started.error());
    return nullptr;
}

}  // namespace kavro::korvan
