#include "src/korvan/installed.h"

#include <gtest/gtest.h>

#include "src/korvan/windows_path.h"
#include "tests/fixtures/scratch_files.h"

namespace kavro::korvan {
namespace {

using nlohmann::json;

TEST(WindowsParent, FollowsTheWindowsPathRules) {
    const struct {
        std::string path;
        std::optional<std::string> parent;
    } cases[] = {
        {"C:\\Program Files\\Kavro\\app.exe", "C:\\Program Files\\Kavro"},
        {"C:/Program Files/Kavro/app.exe", "C:/Program Files/Kavro"},
        {"C:\\app.exe", "C:\\"},
        {"C:app.exe", "C:"},
        {"C:\\Kavro\\\\app.exe", "C:\\Kavro"},
        {"C:\\Kavro\\.\\app.exe", "C:\\Kavro"},
        {"C:\\Kavro\\bin\\", "C:\\Kavro"},
        {"Kavro\\..\\app.exe", "Kavro\\.."},
        {"app.exe", ""},
        {".\\app.exe", "."},
        {".", ""},
        {"\\\\server\\share\\Kavro\\app.exe", "\\\\server\\share\\Kavro"},
        {"\\\\server\\share\\app.exe", "\\\\server\\share\\"},
        {"\\\\?\\C:\\Kavro\\app.exe", "\\\\?\\C:\\Kavro"},
        {"\\\\?\\C:\\Kavro/app.exe", "\\\\?\\C:\\"},  // no '/' separator after a verbatim prefix
        {"\\\\?\\UNC\\server\\share\\app.exe", "\\\\?\\UNC\\server\\share\\"},
        {"\\\\.\\COM1\\x", "\\\\.\\COM1\\"},
        // Only a drive, a root, a prefix, or nothing: no parent.
        {"", std::nullopt},
        {"C:", std::nullopt},
        {"C:\\", std::nullopt},
        {"\\", std::nullopt},
        {"/", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"\\\\server\\share\\", std::nullopt},
        {"\\\\?\\C:\\", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parent = windows_parent(c.path);
        if (c.parent) {
            ASSERT_TRUE(parent.has_value()) << c.path;
            EXPECT_EQ(*parent, *c.parent) << c.path;
        } else {
            EXPECT_FALSE(parent.has_value()) << c.path << " gave " << *parent;
        }
    }
}

TEST(InstalledProgramFields, CompletesTheLocationFromTheIcon) {
    const struct {
        json in;
        json out;
    } cases[] = {
        // A location of its own wins.
        {{{"location", "D:\\Kavro"}, {"icon", "C:\\Other\\app.exe"}},
         {{"location", "D:\\Kavro"}, {"icon", "C:\\Other\\app.exe"}}},
        // An empty or missing location comes from the icon: quotes and the icon index go.
        {{{"location", ""}, {"icon", "\"C:\\Program Files\\Kavro\\app.exe\",0"}},
         {{"location", "C:\\Program Files\\Kavro"}, {"icon", "\"C:\\Program Files\\Kavro\\app.exe\",0"}}},
        {{{"icon", "\"\"C:\\Kavro\\a\"b.exe\"\""}},
         {{"icon", "\"\"C:\\Kavro\\a\"b.exe\"\""}, {"location", "C:\\Kavro"}}},
        {{{"icon", "C:\\Kavro\\app.exe,-101"}},
         {{"icon", "C:\\Kavro\\app.exe,-101"}, {"location", "C:\\Kavro"}}},
        {{{"location", ""}, {"icon", "app.exe"}}, {{"location", ""}, {"icon", "app.exe"}}},
        {{{"icon", "app.exe,0"}}, {{"icon", "app.exe,0"}, {"location", ""}}},
        // An icon that is only a drive, or empty, has no folder.
        {{{"location", ""}, {"icon", "C:"}}, {{"location", ""}, {"icon", "C:"}}},
        {{{"icon", "C:\\"}}, {{"icon", "C:\\"}}},
        {{{"icon", ""}}, {{"icon", ""}}},
        {{{"icon", "\"\""}}, {{"icon", "\"\""}}},
        // A location that is no text is replaced; an icon that is no text is not used.
        {{{"location", 5}, {"icon", "C:\\K\\a.exe"}}, {{"location", "C:\\K"}, {"icon", "C:\\K\\a.exe"}}},
        {{{"location", ""}, {"icon", 7}}, {{"location", ""}, {"icon", 7}}},
        // Values that are no objects pass unchanged.
        {json::array({1, 2}), json::array({1, 2})},
        {"C:\\a.exe", "C:\\a.exe"},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(installed_program_fields(c.in), c.out) << c.in.dump();
}

TEST(InstalledProgramsFromOutput, ReadsWhatPowerShellPrinted) {
    const std::string entry =
        R"({"key":"KavroApp","name":"Kavro","version":"1.0","location":"","icon":"C:\\K\\k.exe"})";
    const json completed = {{"key", "KavroApp"},
                            {"name", "Kavro"},
                            {"version", "1.0"},
                            {"location", "C:\\K"},
                            {"icon", "C:\\K\\k.exe"}};
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        std::string output;
        json list;
    } cases[] = {
        {"[]", json::array()},
        {"[" + entry + "]\r\n", json::array({completed})},
        {entry, json::array({completed})},  // a single object instead of an array
        {bom + bom + "[" + entry + "]", json::array({completed})},
        {" " + bom + "[" + entry + "]", json::array()},  // white space before the mark
        {"[" + entry + "]" + bom, json::array()},
        {"\u3000\u00A0\t\n[1,\"x\",null," + entry + "]\u2029", json::array({1, "x", nullptr, completed})},
        {"", json::array()},
        {"   ", json::array()},
        {"null", json::array()},
        {"true", json::array()},
        {"42", json::array()},
        {"\"text\"", json::array()},
        {"Get-ItemProperty : something went wrong", json::array()},
        {"[" + entry, json::array()},
        {"[{\"name\":\"K\xFFz\"}]", json::array({{{"name", "K\uFFFDz"}}})},
    };
    for (const auto& c : cases) EXPECT_EQ(installed_programs_from_output(c.output), c.list) << c.output;
}

TEST(InstalledProgramsQuery, HoldsTheLocationsTheMatchAndTheOutputForm) {
    const std::string& query = installed_programs_query;
    const auto at = [&](std::string_view part) {
        const std::size_t found = query.find(part);
        EXPECT_NE(found, std::string::npos) << part;
        return found;
    };
    const std::size_t encoding = at("[Console]::OutputEncoding=[Text.Encoding]::UTF8");
    const std::size_t machine = at("'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*'");
    const std::size_t wow =
        at("'HKLM:\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*'");
    const std::size_t user = at("'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*'");
    EXPECT_LT(encoding, machine);
    EXPECT_LT(machine, wow);
    EXPECT_LT(wow, user);
    at("-ErrorAction SilentlyContinue");
    at("([string]$_.Publisher + ' ' + [string]$_.PSChildName) -match '\u06A9\u0627\u0648\u0631\u0648|kavro'");
    EXPECT_LT(at("$_.KavroVersion"), at("$_.DisplayVersion"));
    for (const char* member : {"key=", "name=", "version=", "location=", "icon="}) at(member);
    at("ConvertTo-Json -InputObject $list -Compress");
    EXPECT_EQ(installed_query_arguments(),
              (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                        "-Command", query}));
}

// The real PowerShell stand-in of tests/fixtures/bin prints what the test prepared.
TEST(InstalledTask, RunsTheQueryAndReadsItsOutput) {
    test::ScratchFolder scratch;
    test::ScopedEnv path("PATH", std::string(KAVRO_FIXTURES_BIN) + ":/usr/bin:/bin");
    test::ScopedEnv log("KAVRO_TEST_POWERSHELL_LOG", (scratch.path() / "ps.log").string());
    test::ScopedEnv output("KAVRO_TEST_POWERSHELL_OUTPUT", (scratch.path() / "out").string());
    test::ScopedEnv code("KAVRO_TEST_POWERSHELL_EXIT", "1");  // the exit code is not looked at
    test::write_file(scratch.path() / "out", "\xEF\xBB\xBF[{\"key\":\"k\",\"location\":\"D:\\\\K\"}]\r\n");
    EXPECT_EQ(korvan_installed_task(), json::array({{{"key", "k"}, {"location", "D:\\K"}}}));
    EXPECT_EQ(test::read_argument_log(scratch.path() / "ps.log"),
              std::vector<std::vector<std::string>>{installed_query_arguments()});
    // Without PowerShell the list is empty.
    test::ScopedEnv nowhere("PATH", scratch.path().string());
    EXPECT_EQ(korvan_installed_task(), json::array());
}

}  // namespace
}  // namespace kavro::korvan
