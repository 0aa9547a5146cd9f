#include "src/main/main_window_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/escape.h"

namespace kavro::app {
namespace {

TEST(QuotedScriptString, EscapesQuotesBackslashesControlsAndCombiningMarks) {
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"", R"("")"},
        {"https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9",
         R"("https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9")"},
        {"a\"b\\c'd", R"("a\"b\\c'd")"},
        {"\t\r\n", R"("\t\r\n")"},
        {std::string{"a\0b", 3}, R"("a\0b")"},
        {std::string{"\0"
                     "1",
                     2},
         R"("\u{0}1")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"\xC2\x85\xC2\xA0", R"("\u{85}\u{a0}")"},
        {"e\xCC\x81", R"("e\u{301}")"},                                // combining acute accent
        {"\xD9\xBE\xDB\x8C\xD9\x90", "\"\xD9\xBE\xDB\x8C\\u{650}\""},  // Persian with a kasra
        {"\xE2\x80\x8B\xE2\x80\xA8\xE2\x80\xA9", R"("\u{200b}\u{2028}\u{2029}")"},
        {"\xEF\xBB\xBF", R"("\u{feff}")"},
        {"\xF0\x9F\x93\xA1 x", "\"\xF0\x9F\x93\xA1 x\""},  // printable emoji and the space stay
        {"\xF3\xA0\x80\x81", R"("\u{e0001}")"},
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},  // invalid UTF-8 reads as U+FFFD
        {"\xE2\x82", "\"\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::quoted_script_string(c.text), c.quoted) << c.quoted;
    }
}

TEST(MainWindowScript, SetsBothValuesBeforeTheBridge) {
    EXPECT_EQ(main_window_script("https://app.kavro.ir/x?a=\"1\"", "fa", "bridge();"),
              "window.__KV_PANEL_URL=\"https://app.kavro.ir/x?a=\\\"1\\\"\";\n"
              "window.__KV_BOOT_LANG=\"fa\";\nbridge();");
}

// The literals must parse in strict code and give back the exact text.
TEST(QuotedScriptString, RoundTripsThroughNode) {
    std::vector<std::string> texts{
        "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9",
        "\"\\'`${x}</script>",
        std::string{"\0"
                    "12\0"
                    "x\0",
                    6},
        "tab\there\r\nline\u2028\u2029",
        "e\u0301 \u0650 \u20dd \u200d \u00a0 \u3000 \ufeff \U000e0001 \U0001f4e1 \uE000",
        "\x01\x02\x1b\x7f\u0085\u061c",
    };
    // A sweep of the Basic Multilingual Plane below the surrogates, each code point after a letter.
    for (unsigned c = 1; c < 0xD800; c += 13) {
        char escape[16];
        std::snprintf(escape, sizeof escape, "\"a\\u%04x\"", c);
        texts.push_back(nlohmann::json::parse(escape).get<std::string>());
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("kavro-script-string-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream script{folder / "check.js"};
        script << "'use strict';\nconst got = [\n";
        for (const auto& text : texts) script << platform::quoted_script_string(text) << ",\n";
        script << "];\nconst want = " << nlohmann::json(texts).dump() << ";\n"
               << "let bad = 0;\n"
               << "for (let i = 0; i < want.length; i++) if (got[i] !== want[i]) { bad++; "
                  "console.log('mismatch', i, JSON.stringify(got[i]), JSON.stringify(want[i])); }\n"
               << "if (got.length !== want.length) bad++;\n"
               << "process.exit(bad ? 1 : 0);\n";
    }
    const std::string command = std::string{KAVRO_NODE} + " " + (folder / "check.js").string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace kavro::app
