#include "framework/call_key.h"

#include <gtest/gtest.h>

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

TEST(CallKey, ScriptsAreCalledWithTheKey) {
    EXPECT_EQ(page_api_source({"(function (k) {})", "(function (k) {})\n// end"}, "f00"),
              "(function (k) {})\n(\"f00\");\n(function (k) {})\n// end\n(\"f00\");\n");
}

}  // namespace
}  // namespace kavro::framework
