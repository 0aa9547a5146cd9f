#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro::platform {
namespace {

TEST(Text, TrimsEveryWhiteSpaceCodePointAndNothingElse) {
    const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                              0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (const char32_t c : white) {
        std::string text;
        append_utf8(text, c);
        text += "a b";
        append_utf8(text, c);
        EXPECT_EQ(trim_white_space(text), "a b") << std::hex << static_cast<unsigned>(c);
    }
    // Not White_Space: zero-width space, BOM, next-line look-alikes.
    const char32_t not_white[] = {0x200B, 0xFEFF, 0x180E, 0x1F};
    for (const char32_t c : not_white) {
        std::string text;
        append_utf8(text, c);
        EXPECT_EQ(trim_white_space(text), text) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_EQ(trim_white_space(" \t\n"), "");
    EXPECT_EQ(trim_white_space(""), "");
    // Invalid bytes at the ends stay, and stop the trimming.
    EXPECT_EQ(trim_white_space(" \xA0 x \xC2"), "\xA0 x \xC2");
}

TEST(Text, ValidatesUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"abc", true},
        {"\xC2\xA0", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC0\xAF", false},
        {"\xC1\xBF", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},
        {"\xE2\x82", false},
        {"a\xFF", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Text, LossyDecodingReplacesMaximalSubparts) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"abc", "abc"},
        {"a\x80"
         "b",
         "a" + r + "b"},
        {"\xE2\x82", r},  // one truncated sequence: one replacement
        {"\xE2\x82"
         "a",
         r + "a"},
        {"\xF0\x9F\x98", r},
        {"\xED\xA0\x80", r + r + r},  // surrogate: lead byte alone is the maximal subpart
        {"\xC0\xAF", r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xE0\xA0\xC2\xA0", r + "\xC2\xA0"},
        {"\xFF\xFE", r + r},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text);
}

TEST(Text, CountsAndCutsCodePoints) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    EXPECT_EQ(count_code_points(text), 4u);
    EXPECT_EQ(count_utf16_units(text), 5u);
    EXPECT_EQ(cut_code_points(text, 0), "");
    EXPECT_EQ(cut_code_points(text, 2), "a\xC3\xA9");
    EXPECT_EQ(cut_code_points(text, 3), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(cut_code_points(text, 4), text);
    EXPECT_EQ(cut_code_points(text, 400), text);
}

TEST(Text, LowerCases) {
    EXPECT_EQ(ascii_lowercase("AbC-\xC3\x89"), "abc-\xC3\x89");  // É stays in the ASCII form
    EXPECT_EQ(unicode_lowercase("KaVRO \xC3\x89\xCE\xA3\xD0\x96"),
              "kavro \xC3\xA9\xCF\x83\xD0\xB6");            // É Σ Ж
    EXPECT_EQ(unicode_lowercase("\xC4\xB0"), "i\xCC\x87");  // İ
    // Persian has no case; invalid bytes become U+FFFD.
    EXPECT_EQ(unicode_lowercase("\xDA\xA9\xD8\xA7\xD9\x88\xD8\xB1\xD9\x88\xFF"),
              "\xDA\xA9\xD8\xA7\xD9\x88\xD8\xB1\xD9\x88\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kavro::platform
