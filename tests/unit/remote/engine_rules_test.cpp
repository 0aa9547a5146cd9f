// The rules of the engine commands that need no engine: the password rule, the PowerShell quoting of the
// engine's path, and the info answer made from what the engine printed.
#include <gtest/gtest.h>

#include <string>

#include "src/remote/engine_info.h"
#include "src/remote/password_rule.h"
#include "src/remote/powershell_command.h"
#include "src/remote/remote_build.h"

namespace kavro::remote {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(PasswordRule, CountsCodePointsAndBytesAndRefusesQuotes) {
    const struct {
        std::string password;
        bool accepted;
    } cases[] = {
        {"abcdefg", false},                     // 7 code points
        {"abcdefgh", true},                     // 8
        {repeated("\u0633", 7), false},         // 7 Persian letters, 14 bytes
        {repeated("\u0633", 8), true},          // 8 Persian letters, 16 bytes
        {repeated("\U0001F511", 7), false},     // 28 bytes, but 7 code points
        {repeated("a", 128), true},             // 128 bytes
        {repeated("a", 129), false},            // 129 bytes
        {repeated("\u0633", 64), true},         // 128 bytes in 64 code points
        {repeated("\u0633", 64) + "a", false},  // 129 bytes
        {"with spaces in it", true},
        {"quote\"inside", false},
        {"\"leading", false},
        {"apostrophe'inside", false},
        {"trailing'", false},
        {"typographic \u2019 is no quote", true},  // only '"' and '\'' are refused
        {"", false},
        {std::string("a\0bcdefgh", 9), false},  // a NUL would cut the engine's argument to "a"
        {std::string("abcdefgh\0", 9), false},
        {std::string(8, '\0'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(follows_password_rule(c.password), c.accepted) << c.password;
    }
}

TEST(PowerShellQuoting, DoublesEverySingleQuoteCharacter) {
    const struct {
        std::string_view text;
        std::string_view quoted;
    } cases[] = {
        {"/opt/Kavro/KavroRemoteDesktop.exe", "'/opt/Kavro/KavroRemoteDesktop.exe'"},
        {"", "''"},
        {"it's", "'it''s'"},
        {"a\u2018b", "'a\u2018\u2018b'"},
        {"a\u2019b", "'a\u2019\u2019b'"},
        {"a\u201Ab", "'a\u201A\u201Ab'"},
        {"a\u201Bb", "'a\u201B\u201Bb'"},
        {"''", "''''''"},
        {"'\u2019'", "'''\u2019\u2019'''"},
        // Double quotes, dollars, back-ticks and semicolons mean nothing inside single quotes.
        {"\"$(calc)`;\"", "'\"$(calc)`;\"'"},
        // Neighbours of the quotes in the same Unicode block are left as they are.
        {"\u201C\u201D\u2017\u201C", "'\u201C\u201D\u2017\u201C'"},
    };
    for (const auto& c : cases) EXPECT_EQ(powershell_single_quoted(c.text), c.quoted) << c.text;
}

TEST(PowerShellQuoting, InstallServiceCommandStartsTheEngineAsAdministrator) {
    EXPECT_EQ(install_service_command("/srv/it's here/KavroRemoteDesktop/KavroRemoteDesktop.exe"),
              "Start-Process -FilePath '/srv/it''s here/KavroRemoteDesktop/KavroRemoteDesktop.exe' "
              "-ArgumentList '--install-service' -Verb RunAs -WindowStyle Hidden");
}

TEST(EngineInfo, TakesTheFirstLineThatStartsAnObject) {
    const struct {
        std::string_view output;
        std::string_view answer;
    } cases[] = {
        {R"({"service":true,"id":"7"})", R"({"id":"7","installed":true,"service":true})"},
        {"Kavro engine 2.1\r\n  {\"service\":true,\"id\":\"7\"}\r\n{\"service\":false}",
         R"({"id":"7","installed":true,"service":true})"},
        {"banner\n\t\u00A0{\"service\":true,\"id\":1}", R"({"id":null,"installed":true})"},  // not JSON space
        // One carriage return is dropped; a second is white space to the JSON reader.
        {"banner\r\n{\"service\":true,\"id\":1}\r\r", R"({"id":1,"installed":true,"service":true})"},
        {"banner only", R"({"id":null,"installed":true})"},
        {"", R"({"id":null,"installed":true})"},
        {"{not json}\n{\"service\":true}", R"({"id":null,"installed":true})"},  // only the first is read
        {"{\"service\":true} trailing", R"({"id":null,"installed":true})"},
        {"x {\"service\":true,\"id\":2}", R"({"id":null,"installed":true})"},  // must start the line
        {R"({"service":true,"id":"a","installed":false,"extra":[1,{"b":null}]})",
         R"({"extra":[1,{"b":null}],"id":"a","installed":true,"service":true})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(info_from_engine_output(c.output).dump(), c.answer) << c.output;
    }
}

TEST(EngineInfo, PassesTheIdOnOnlyWhenTheServiceIsTrue) {
    const struct {
        std::string_view output;
        std::string_view answer;
    } cases[] = {
        {R"({"service":true,"id":"123 456"})", R"({"id":"123 456","installed":true,"service":true})"},
        {R"({"service":true})", R"({"installed":true,"service":true})"},  // no id to pass on
        {R"({"service":false,"id":"123"})", R"({"id":null,"installed":true,"service":false})"},
        {R"({"id":"123"})", R"({"id":null,"installed":true})"},
        {R"({"service":"true","id":"123"})", R"({"id":null,"installed":true,"service":"true"})"},
        {R"({"service":1,"id":"123"})", R"({"id":null,"installed":true,"service":1})"},
        {R"({"service":null,"id":"123"})", R"({"id":null,"installed":true,"service":null})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(info_from_engine_output(c.output).dump(), c.answer) << c.output;
    }
    EXPECT_EQ(info_without_engine().dump(), R"({"installed":false})");
}

TEST(RemoteBuild, TheTimeTrackingBuildIsNotTheRemoteDesktopApp) {
    EXPECT_FALSE(is_remote_desktop_build());
}

}  // namespace
}  // namespace kavro::remote
