// The engine search on real folders: the candidates in their order, only files counting, links followed.
#include "src/remote/engine_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/unit/shared-signin/test_env.h"

namespace kavro::remote {
namespace {

namespace fs = std::filesystem;
using signin::ScopedEnv;
using signin::TempFolder;

void make_file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "engine";
}

TEST(EngineLocation, CandidatesInOrder) {
    const EngineSearch search{"/opt/shell/kavro-time-marvo", "/pf", "/pf64/"};
    EXPECT_EQ(engine_candidates(search), (std::vector<fs::path>{
                                             "/opt/shell/engine/kavroremotedesktop.exe",
                                             "/pf/KavroRemoteDesktop/KavroRemoteDesktop.exe",
                                             "/pf/KavroRemoteDesktop/kavroremotedesktop.exe",
                                             "/pf64/KavroRemoteDesktop/KavroRemoteDesktop.exe",
                                             "/pf64/KavroRemoteDesktop/kavroremotedesktop.exe",
                                         }));
    // Without a known program file, or a variable, its rows are left out.
    EXPECT_EQ(engine_candidates({std::nullopt, std::nullopt, "/pf64"}),
              (std::vector<fs::path>{"/pf64/KavroRemoteDesktop/KavroRemoteDesktop.exe",
                                     "/pf64/KavroRemoteDesktop/kavroremotedesktop.exe"}));
    EXPECT_EQ(engine_candidates({"kavro-time-marvo", std::nullopt, std::nullopt}), std::vector<fs::path>{});
    EXPECT_EQ(engine_candidates({}), std::vector<fs::path>{});
}

TEST(EngineLocation, TheFirstExistingFileWinsAndFoldersArePassedOver) {
    TempFolder temp;
    const fs::path shell = temp.path() / "shell";
    const fs::path program_files = temp.path() / "pf";
    const fs::path program_w6432 = temp.path() / "pf64";
    const EngineSearch search{shell / "kavro-time-marvo", program_files.string(), program_w6432.string()};
    EXPECT_EQ(find_engine(search), std::nullopt);

    // Folders named like the engine under the program's folder and both Program Files spellings.
    fs::create_directories(shell / "engine" / "kavroremotedesktop.exe");
    fs::create_directories(program_files / "KavroRemoteDesktop" / "KavroRemoteDesktop.exe");
    fs::create_directories(program_files / "KavroRemoteDesktop" / "kavroremotedesktop.exe");
    fs::create_directories(program_w6432 / "KavroRemoteDesktop" / "KavroRemoteDesktop.exe");
    EXPECT_EQ(find_engine(search), std::nullopt);

    const fs::path last = program_w6432 / "KavroRemoteDesktop" / "kavroremotedesktop.exe";
    make_file(last);
    EXPECT_EQ(find_engine(search), last);

    // A link to a file counts as the file; a dangling link or a link to a folder does not.
    const fs::path linked = program_files / "KavroRemoteDesktop" / "linked";
    fs::remove(program_files / "KavroRemoteDesktop" / "kavroremotedesktop.exe");
    fs::create_directory_symlink(program_files / "KavroRemoteDesktop" / "KavroRemoteDesktop.exe",
                                 program_files / "KavroRemoteDesktop" / "kavroremotedesktop.exe");
    EXPECT_EQ(find_engine(search), last);
    fs::remove(program_files / "KavroRemoteDesktop" / "kavroremotedesktop.exe");
    fs::create_symlink(linked, program_files / "KavroRemoteDesktop" / "kavroremotedesktop.exe");
    EXPECT_EQ(find_engine(search), last);
    make_file(linked);
    EXPECT_EQ(find_engine(search), program_files / "KavroRemoteDesktop" / "kavroremotedesktop.exe");

    // The program's own engine folder wins over every Program Files installation.
    fs::remove(shell / "engine" / "kavroremotedesktop.exe");
    make_file(shell / "engine" / "kavroremotedesktop.exe");
    EXPECT_EQ(find_engine(search), shell / "engine" / "kavroremotedesktop.exe");
}

TEST(EngineLocation, ReadsTheProgramFileAndTheVariablesOfThisProcess) {
    {
        ScopedEnv program_files("ProgramFiles", "/pf");
        ScopedEnv program_w6432("ProgramW6432", std::nullopt);
        const EngineSearch search = engine_search_from_environment();
        ASSERT_TRUE(search.program_file.has_value());
        EXPECT_TRUE(fs::equivalent(*search.program_file, "/proc/self/exe"));
        EXPECT_EQ(search.program_files, "/pf");
        EXPECT_EQ(search.program_w6432, std::nullopt);
    }
    {
        // A value that is not valid UTF-8 is left out as if unset; an empty one is kept.
        ScopedEnv program_files("ProgramFiles", "/p\xE9/f");
        ScopedEnv program_w6432("ProgramW6432", "");
        const EngineSearch search = engine_search_from_environment();
        EXPECT_EQ(search.program_files, std::nullopt);
        EXPECT_EQ(search.program_w6432, "");
    }
    {
        ScopedEnv program_files("ProgramFiles", "/\u0628\u0631\u0646\u0627\u0645\u0647");
        EXPECT_EQ(engine_search_from_environment().program_files, "/\u0628\u0631\u0646\u0627\u0645\u0647");
    }
}

TEST(EngineLocation, EnginePathSearchesThisProcessEnvironment) {
    TempFolder temp;
    ScopedEnv program_files("ProgramFiles", (temp.path() / "pf").string());
    ScopedEnv program_w6432("ProgramW6432", (temp.path() / "pf64").string());
    EXPECT_EQ(engine_path(), std::nullopt);
    const fs::path engine = temp.path() / "pf64" / "KavroRemoteDesktop" / "KavroRemoteDesktop.exe";
    make_file(engine);
    EXPECT_EQ(engine_path(), engine);
}

}  // namespace
}  // namespace kavro::remote
