#include "src/remote/engine_location.h"

#include <cstdlib>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"

namespace kavro::remote {

namespace {

std::optional<std::string> utf8_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !platform::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> running_program_file() {
    auto file = platform::own_executable_path();
    if (!file || file->empty()) return std::nullopt;
    return *file;
}

}  // namespace

EngineSearch engine_search_from_environment() {
    return {running_program_file(), utf8_variable("ProgramFiles"), utf8_variable("ProgramW6432")};
}

std::vector<std::filesystem::path> engine_candidates(const EngineSearch& search) {
    std::vector<std::filesystem::path> candidates;
    if (search.program_file && search.program_file->has_parent_path()) {
        candidates.push_back(search.program_file->parent_path() / "engine" / "kavroremotedesktop.exe");
    }
    for (const auto& folder : {search.program_files, search.program_w6432}) {
        if (!folder) continue;
        const auto own_folder = std::filesystem::path(*folder) / "KavroRemoteDesktop";
        candidates.push_back(own_folder / "KavroRemoteDesktop.exe");
        candidates.push_back(own_folder / "kavroremotedesktop.exe");
    }
    return candidates;
}

std::optional<std::filesystem::path> find_engine(const EngineSearch& search) {
    for (auto& candidate : engine_candidates(search)) {
        std::error_code failed;
        if (std::filesystem::is_regular_file(candidate, failed)) return std::move(candidate);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> engine_path() {
    return find_engine(engine_search_from_environment());
}

}  // namespace kavro::remote
