/*
 * Tests a matcher whose only special character is "*", which stands for any run of characters,
 * including none. A table drives compiled patterns against whole texts, and a second test builds
 * globs from separate literals, where a star is ordinary text.
 */
#include "platform/pattern/glob.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kavro::pattern {
namespace {

struct GlobCase {
    std::string_view pattern;
    std::string_view text;
    bool matches;
};

// The literals must appear in order without sharing characters, and the outer ones are tied to the
// ends. "ab*ba" needs at least four characters, so "aba" fails; "a*b*c" fails on "abcb" because
// the text does not end in "c".
constexpr GlobCase glob_cases[] = {
    {"main", "main", true},
    {"main", "main2", false},
    {"main", "Main", false},
    {"main", "mai", false},
    {"main", "", false},
    {"", "", true},
    {"", "x", false},
    {"*", "", true},
    {"*", "anything at all", true},
    {"kavro-battle-*", "kavro-battle-", true},
    {"kavro-battle-*", "kavro-battle-7", true},
    {"kavro-battle-*", "kavro-battle", false},
    {"kavro-battle-*", "xkavro-battle-7", false},
    {"private-*", "private-", true},
    {"private-*", "Private-notes", false},
    {"*.kavro.ir", "a.b.kavro.ir", true},
    {"*.kavro.ir", ".kavro.ir", true},
    {"*.kavro.ir", "kavro.ir", false},
    {"*.kavro.ir", "app.kavro.ir.evil.com", false},
    {"a*b*c", "abc", true},
    {"a*b*c", "aXbYbZc", true},
    {"a*b*c", "acb", false},
    {"a*b*c", "abcb", false},
    {"a*a", "a", false},  // the two literals may not overlap
    {"a*a", "aa", true},
    {"ab*ba", "aba", false},
    {"a**b", "ab", true},
    {"*x*", "yyxyy", true},
    {"*x*", "yyy", false},
    {"?", "?", true},  // only "*" is special
    {"?", "a", false},
    {"[a]", "a", false},
};

TEST(Glob, MatchesWholeTextCaseSensitively) {
    for (const auto& c : glob_cases) {
        const Glob glob = Glob::compile(c.pattern);
        EXPECT_EQ(glob.matches(c.text), c.matches)
            << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
        EXPECT_EQ(glob.source(), c.pattern);
    }
}

TEST(Glob, FromLiteralsTreatsStarsInLiteralsAsText) {
    // A wildcard goes between neighbouring literals, and source() escapes the literal star: "a*"
    // and "b" give "a\**b". Two empty literals leave just the wildcard.
    const Glob glob = Glob::from_literals({"a*", "b"});
    EXPECT_TRUE(glob.matches("a*xb"));
    EXPECT_FALSE(glob.matches("axb"));
    EXPECT_EQ(glob.source(), "a\\**b");
    EXPECT_TRUE(Glob::from_literals({"", ""}).matches_everything());
    EXPECT_FALSE(Glob::compile("a*").matches_everything());
    EXPECT_TRUE(Glob().matches(""));
    EXPECT_FALSE(Glob().matches("a"));
}

}  // namespace
}  // namespace kavro::pattern
