// Launching one of the maker's installed programs, by its file or by its installation folder.
#pragma once

#include <dirent.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/page_call.h"
#include "framework/result.h"
#include "platform/os_error.h"

namespace kavro::korvan {

// An open listing of one folder; the entries "." and ".." are left out.
class FolderListing {
  public:
    static std::expected<FolderListing, platform::OsError> open(const std::filesystem::path& folder);
    FolderListing(FolderListing&& other) noexcept;
    FolderListing& operator=(FolderListing&&) = delete;
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    ~FolderListing();

    const std::filesystem::path& folder() const { return folder_; }
    // The next entry's name, or none at the end (or when the listing cannot be read on).
    std::optional<std::string> next();

  private:
    FolderListing(std::filesystem::path folder, DIR* listing)
        : folder_(std::move(folder)), listing_(listing) {}

    std::filesystem::path folder_;
    DIR* listing_ = nullptr;
};

// Whether a folder entry's name is a program's: its Unicode lower case ends with ".exe" and does not begin
// with "unins" (the uninstallers).
bool is_program_name(std::string_view name);

// The full paths of the listing's program entries, in the listing's order.
std::vector<std::filesystem::path> find_executables(FolderListing& listing);

// The maker test on a path's text, done before the file system is asked anything: the text names the maker
// (its Latin name in any case, or its Persian name) and has no ".." component, which would climb out of the
// folder the name was found in (paths of installed programs never hold one).
bool passes_maker_test(const std::filesystem::path& path);

framework::CommandResult kavro_korvan_launch(const framework::PageCall& call);

}  // namespace kavro::korvan
