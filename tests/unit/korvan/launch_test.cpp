#include "src/korvan/launch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/scratch_files.h"

namespace kavro::korvan {
namespace {

namespace fs = std::filesystem;

TEST(ProgramName, EndsWithExeAndIsNoUninstaller) {
    const struct {
        const char* name;
        bool program;
    } cases[] = {
        {"app.exe", true},
        {"Setup.EXE", true},
        {".exe", true},
        {"\u0130nstall.exe", true},  // lowered to "i̇nstall.exe"
        {"app.exe.txt", false},
        {"app.ex", false},
        {"app", false},
        {"Uninstall.exe", false},
        {"unins000.exe", false},
        {"UNINS.EXE", false},
        {"uninstaller-helper.exe", false},
        {"my-unins.exe", true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_program_name(c.name), c.program) << c.name;
}

TEST(MakerTest, WantsTheMakersNameAndNoClimbingUp) {
    const struct {
        const char* path;
        bool passes;
    } cases[] = {
        {"/opt/Kavro Time/time.exe", true},
        {"/opt/KAVRO/app.exe", true},
        {"/opt/\u06A9\u0627\u0648\u0631\u0648/app.exe", true},
        {"/opt/kavrosoft", true},
        {"kavro/..app/x...exe", true},  // dots that are no parent component
        {"/opt/Other/app.exe", false},
        {"", false},
        {"/tmp/kavro-korvan/../../../../usr/bin/env", false},
        {"/opt/Kavro/..", false},
        {"../kavro.exe", false},
        {"/opt/kavro/../kavro/app.exe", false},
        {"/opt/kavro//..//x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(passes_maker_test(c.path), c.passes) << c.path;
}

TEST(FindExecutables, YieldsTheProgramEntriesOfTheFolder) {
    test::ScratchFolder scratch;
    for (const char* name :
         {"Setup.exe", "app.exe", "Uninstall.exe", "readme.txt", "tool.EXE", "x.exe.txt"}) {
        test::write_file(scratch.path() / name, "");
    }
    fs::create_directory(scratch.path() / "plugins.exe");  // the entry's kind is not looked at
    auto listing = FolderListing::open(scratch.path());
    ASSERT_TRUE(listing.has_value());
    std::vector<fs::path> found = find_executables(*listing);
    std::sort(found.begin(), found.end());
    const std::vector<fs::path> expected = {scratch.path() / "Setup.exe", scratch.path() / "app.exe",
                                            scratch.path() / "plugins.exe", scratch.path() / "tool.EXE"};
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(FolderListing::open(scratch.path() / "missing").has_value());
}

}  // namespace
}  // namespace kavro::korvan
