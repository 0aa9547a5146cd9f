// Where the remote-desktop engine is installed: beside the program, or in its own Program Files folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kavro::remote {

// What the search starts from; each is absent when unknown.
struct EngineSearch {
    std::optional<std::filesystem::path> program_file;  // the running program's own file
    std::optional<std::string> program_files;           // $ProgramFiles, when set and valid UTF-8
    std::optional<std::string> program_w6432;           // $ProgramW6432, likewise
};

// The running program's file and the two variables, as this process sees them now.
EngineSearch engine_search_from_environment();

// The candidate paths in the order they are tried: the program's folder/engine/kavroremotedesktop.exe, then
// each variable's folder/KavroRemoteDesktop with both spellings of the file name.
std::vector<std::filesystem::path> engine_candidates(const EngineSearch& search);

// The first candidate that is an existing file (links followed; a folder of that name does not count).
std::optional<std::filesystem::path> find_engine(const EngineSearch& search);

// find_engine over this process's environment.
std::optional<std::filesystem::path> engine_path();

}  // namespace kavro::remote
