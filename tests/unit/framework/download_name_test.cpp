#include "framework/download_name.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro::framework {
namespace {

TEST(DownloadName, ReducedToAPlainFileName) {
    struct Case {
        std::string suggested;
        std::string name;
    };
    const Case cases[] = {
        {"export.csv", "export.csv"},
        {"گزارش زمان.pdf", "گزارش زمان.pdf"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"C:\\Users\\x\\run.exe", "run.exe"},
        {"dir/", "download"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"...hidden", "hidden"},
        {"  spaced  ", "spaced"},
        {"trailing.", "trailing"},
        {std::string("a\nb\tc\x7f") + "d.txt", "abcd.txt"},
        {"a\xc2\x85"
         "b",
         "ab"},  // NEL, a C1 control character
        {"bad\xff.txt", "bad\xef\xbf\xbd.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested);
        EXPECT_EQ(plain_file_name(c.suggested), c.name);
    }
}

TEST(DownloadName, CutOnACharacterBoundary) {
    EXPECT_EQ(plain_file_name(std::string(300, 'x')), std::string(longest_file_name, 'x'));
    // Two-byte letters: 127 fit in 255 bytes, the 128th would not.
    std::string persian;
    for (int i = 0; i < 200; ++i) persian += "ش";
    const std::string cut = plain_file_name(persian);
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(cut, persian.substr(0, 254));
}

}  // namespace
}  // namespace kavro::framework
