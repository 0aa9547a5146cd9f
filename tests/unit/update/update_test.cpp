#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "src/update/progress.h"
#include "src/update/update_commands.h"

namespace kavro::update {
namespace {

TEST(UpdatePercent, RoundsHalvesAwayAndStopsAtAHundred) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::uint64_t received, total;
        std::int32_t percent;
    } cases[] = {
        {0, 0, -1},      {5, 0, -1},      {0, 200, 0},  {1, 200, 1},       {199, 200, 100},
        {200, 200, 100}, {300, 200, 100}, {1, 3, 33},   {2, 3, 67},        {5, 1000, 1},
        {4, 1000, 0},    {most, 1, 100},  {1, most, 0}, {most, most, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(update_percent(c.received, c.total), c.percent) << c.received << " of " << c.total;
    }
}

TEST(UpdateProgress, KeepsItsMembersInOrder) {
    EXPECT_EQ(update_progress(1, 200).dump(), R"({"received":1,"total":200,"percent":1})");
    EXPECT_EQ(update_progress(7, 0).dump(), R"({"received":7,"total":0,"percent":-1})");
}

TEST(UpdateInstallerLaunch, ChoosesTheProgramByTheNamesEnding) {
    using Arguments = std::vector<std::string>;
    const std::string folder = "/tmp/kavro-update/";
    const struct {
        std::string name;
        std::string program;
        Arguments arguments;
        bool runs_itself;
    } cases[] = {
        {"Setup.exe", "cmd", {"/C", "start", "", folder + "Setup.exe", "/S", "/UPDATE", "/R"}, false},
        {"SETUP.MSI", "cmd", {"/C", "start", "", folder + "SETUP.MSI", "/S", "/UPDATE", "/R"}, false},
        {"Shell.AppImage", folder + "Shell.AppImage", {}, true},
        {"shell.deb", "xdg-open", {folder + "shell.deb"}, false},
    };
    for (const auto& c : cases) {
        const InstallerLaunch launch = update_installer_launch(folder + c.name);
        EXPECT_EQ(launch.process.program, c.program) << c.name;
        EXPECT_EQ(launch.process.arguments, c.arguments) << c.name;
        EXPECT_EQ(launch.runs_itself, c.runs_itself) << c.name;
        EXPECT_EQ(launch.process.output, platform::OutputMode::discard) << c.name;
        EXPECT_EQ(launch.process.error, platform::OutputMode::discard) << c.name;
        EXPECT_EQ(launch.process.input, platform::InputMode::inherit) << c.name;
    }
}

}  // namespace
}  // namespace kavro::update
