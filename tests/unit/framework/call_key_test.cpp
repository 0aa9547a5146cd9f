#include "framework/call_key.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro::framework {
namespace {

TEST(CallKey, FreshRandomHex) {
    auto first = make_call_key();
    auto second = make_call_key();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, second);
}

TEST(CallKey, Matching) {
    EXPECT_TRUE(call_key_matches("abc", "abc"));
    EXPECT_FALSE(call_key_matches("abc", "abd"));
    EXPECT_FALSE(call_key_matches("abc", "ab"));
    EXPECT_FALSE(call_key_matches("", ""));  // no key configured matches nothing
}

TEST(CallKey, PrefixOfACallText) {
    const std::string key(64, 'a');
    EXPECT_EQ(call_prefix("k1"), R"({"key":"k1","cmd":)");
    const std::string text = call_prefix(key) + R"("tts_stop","raw":false,"payload":{}})";
    EXPECT_TRUE(has_call_prefix(key, text));
    EXPECT_TRUE(has_call_prefix(key, call_prefix(key)));
    const std::string refused[] = {
        call_prefix(key).substr(0, 70),
        " " + text,
        call_prefix(std::string(63, 'a') + "b"),
        call_prefix(std::string(63, 'a')),
        R"({"cmd":"tts_stop","key":")" + key + "\"}",
        R"({"key": ")" + key + R"(","cmd":)",
        "",
    };
    for (const auto& other : refused) EXPECT_FALSE(has_call_prefix(key, other)) << other;
    EXPECT_FALSE(has_call_prefix("", call_prefix("")));  // no key configured admits nothing
}

TEST(CallKey, ScriptsAreCalledWithTheKey) {
    EXPECT_EQ(page_api_source({"(function (k) {})", "(function (k) {})\n// end"}, "f00"),
              "(function (k) {})\n(\"f00\");\n(function (k) {})\n// end\n(\"f00\");\n");
}

}  // namespace
}  // namespace kavro::framework
