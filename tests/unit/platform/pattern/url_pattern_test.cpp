/*
 * Tests URL patterns in two stages. Compiling splits a pattern string into eight components, fills
 * in the missing ones and normalizes the rest, or returns an error text for unsupported syntax.
 * Matching then compares these components with a URL that has already been parsed. Both sides must
 * therefore arrive at the same lower case, default port and percent-encoding, which is why many
 * cases pair different spellings of one URL.
 */
#include "platform/pattern/url_pattern.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace kavro::pattern {
namespace {

// protocol, username, password, hostname, port, pathname, search, hash
using ComponentTexts = std::array<std::string_view, url_component_count>;

// The components are listed in the order of UrlComponent, since the test reaches them by index.
struct CompletionCase {
    std::string_view pattern;
    ComponentTexts components;
};

// A missing component becomes "*", except the port, where an empty text means the scheme's
// default. So ":443" vanishes under https and wss, ":8443" stays, and ":*" accepts any port. A
// bare "/", "?" or "#" also counts as missing, and because dot segments are resolved first,
// "/a/.." shrinks to "/" and ends up as "*".
const CompletionCase completion_cases[] = {
    {"https://app.kavro.ir", {"https", "*", "*", "app.kavro.ir", "", "*", "*", "*"}},
    {"https://*.kavro.ir", {"https", "*", "*", "*.kavro.ir", "", "*", "*", "*"}},
    {"https://app.kavro.ir/", {"https", "*", "*", "app.kavro.ir", "", "*", "*", "*"}},
    {"https://app.kavro.ir:443", {"https", "*", "*", "app.kavro.ir", "", "*", "*", "*"}},
    {"https://app.kavro.ir:8443", {"https", "*", "*", "app.kavro.ir", "8443", "*", "*", "*"}},
    {"https://app.kavro.ir:*", {"https", "*", "*", "app.kavro.ir", "*", "*", "*", "*"}},
    {"https://APP.Kavro.IR/Panel", {"https", "*", "*", "app.kavro.ir", "", "/Panel", "*", "*"}},
    {"https://app.kavro.ir/p?", {"https", "*", "*", "app.kavro.ir", "", "/p", "*", "*"}},
    {"https://app.kavro.ir/p?q=1#", {"https", "*", "*", "app.kavro.ir", "", "/p", "q=1", "*"}},
    {"https://app.kavro.ir?q#h", {"https", "*", "*", "app.kavro.ir", "", "*", "q", "h"}},
    {"https://app.kavro.ir/a b", {"https", "*", "*", "app.kavro.ir", "", "/a%20b", "*", "*"}},
    {"https://app.kavro.ir/a/../b/./c", {"https", "*", "*", "app.kavro.ir", "", "/b/c", "*", "*"}},
    {"https://app.kavro.ir/a/..", {"https", "*", "*", "app.kavro.ir", "", "*", "*", "*"}},
    {"https://app.kavro.ir/.?q", {"https", "*", "*", "app.kavro.ir", "", "*", "q", "*"}},
    {"foo://h/a/../b", {"foo", "*", "*", "h", "", "/b", "*", "*"}},
    {"wss://*.kavro.ir:443", {"wss", "*", "*", "*.kavro.ir", "", "*", "*", "*"}},
    // An escape keeps "?" out of the pattern syntax but it still begins the search.
    {"https://app.kavro.ir/a\\?b", {"https", "*", "*", "app.kavro.ir", "", "/a", "b", "*"}},
    {"https://u:1@app.kavro.ir", {"https", "u", "1", "app.kavro.ir", "", "*", "*", "*"}},
    {"https://@app.kavro.ir", {"https", "", "*", "app.kavro.ir", "", "*", "*", "*"}},
    {"https:/app/x", {"https", "*", "*", "", "", "/app/x", "*", "*"}},
    {"https://127.1", {"https", "*", "*", "127.0.0.1", "", "*", "*", "*"}},
    {"https://b\xc3\xbc"
     "cher.example",
     {"https", "*", "*", "xn--bcher-kva.example", "", "*", "*", "*"}},
    {"https://x/\xc3\xa9", {"https", "*", "*", "x", "", "/%C3%A9", "*", "*"}},
    {"https://u@app.kavro.ir", {"https", "u", "*", "app.kavro.ir", "", "*", "*", "*"}},
    {"HTTP://*", {"http", "*", "*", "*", "", "*", "*", "*"}},
    {"https://x/a\\*b", {"https", "*", "*", "x", "", "/a\\*b", "*", "*"}},
    // Beside a wildcard, literals are encoded with the same sets as the URL parser uses ("^" stays in a
    // path, "'" is encoded only in a special URL's query).
    {"https://x/a^*", {"https", "*", "*", "x", "", "/a^*", "*", "*"}},
    {"https://x/p?a'b*", {"https", "*", "*", "x", "", "/p", "a%27b*", "*"}},
    {"foo://x/p?a'b*", {"foo", "*", "*", "x", "", "/p", "a'b*", "*"}},
    {"https://x/*#a`b*", {"https", "*", "*", "x", "", "/*", "*", "a%60b*"}},
};

TEST(UrlPattern, CompletesConstructorStrings) {
    // Used only in failure messages, and kept in the same order as the enum values that the loop
    // index is cast to.
    constexpr std::array names = {"protocol", "username", "password", "hostname",
                                  "port",     "pathname", "search",   "hash"};
    for (const auto& c : completion_cases) {
        auto compiled = UrlPattern::compile(c.pattern);
        ASSERT_TRUE(compiled) << c.pattern << ": " << compiled.error();
        // The source stays exactly as written, even where the components were lowercased, encoded
        // or shortened.
        EXPECT_EQ(compiled->source(), c.pattern);
        for (std::size_t i = 0; i < url_component_count; ++i) {
            EXPECT_EQ(compiled->component(static_cast<UrlComponent>(i)), c.components[i])
                << c.pattern << " " << names[i];
        }
    }
}

TEST(UrlPattern, RefusesWhatItDoesNotSupport) {
    constexpr std::string_view refused[] = {
        "https://:sub.kavro.ir",      // named group
        "https://app.kavro.ir/(.*)",  // regular expression
        "https://app.kavro.ir/{a}?",  // group and modifier
        "https://app.kavro.ir/**",    // modifier on a wildcard
        "https://app.kavro.ir/*?",    // modifier on a wildcard
        "https://app.kavro.ir/a+b",   // unescaped modifier character
        "app.kavro.ir",               // no scheme
        "https://app.kavro.ir:99999",
        "https://app.kavro.ir:8x",
        "https:app.kavro.ir",        // ":app" is a named group
        "https://u:p@app.kavro.ir",  // so is ":p"
        "https://*.b\xc3\xbc"
        "cher.example",  // beside a wildcard, IDN must be given in punycode
        "https://[::1]",
        "https://app.kavro.ir/x/../*",
        "https://exa mple.com",
        "https://app.kavro.ir\\\\evil.com",  // an escaped "\\" would end the host when parsed
        "https://app.kavro.ir\\",
    };
    for (std::string_view pattern : refused) {
        auto compiled = UrlPattern::compile(pattern);
        // Has to stop the test here, because the next line reads the error, which exists only if
        // compiling failed.
        ASSERT_FALSE(compiled) << pattern;
        EXPECT_TRUE(compiled.error().starts_with("URL pattern \"")) << compiled.error();
    }
}

struct MatchCase {
    std::string_view pattern;
    std::string_view url;
    bool matches;
};

// Each component is matched on its own, so a wildcard in the host cannot run on into the path:
// "/.kavro.ir" after another host does not help. The dot in "*.kavro.ir" is literal, which rules
// out both "kavro.ir" and "evilkavro.ir". Components left out of the pattern accept anything, so a
// user name, path or query in the URL does no harm, but a port other than the default does.
constexpr MatchCase match_cases[] = {
    {"https://app.kavro.ir", "https://app.kavro.ir/", true},
    {"https://app.kavro.ir", "https://APP.KAVRO.IR/any/path?q=1#frag", true},
    {"https://app.kavro.ir", "https://app.kavro.ir:443/x", true},
    {"https://app.kavro.ir", "https://app.kavro.ir:8443/x", false},
    {"https://app.kavro.ir", "http://app.kavro.ir/", false},
    {"https://app.kavro.ir", "https://user:pw@app.kavro.ir/", true},
    {"https://app.kavro.ir", "https://app.kavro.ir./", false},
    {"https://app.kavro.ir", "https://app.kavro.ir.evil.com/", false},
    {"https://*.kavro.ir", "https://a.b.c.kavro.ir/p?q#h", true},
    {"https://*.kavro.ir", "https://kavro.ir/", false},
    {"https://*.kavro.ir", "https://evil.com/.kavro.ir/", false},
    {"https://*.kavro.ir", "https://evilkavro.ir/", false},
    {"https://*.kavro.ir", "https://x.kavro.ir:444/", false},
    {"https://app.kavro.ir:8443", "https://app.kavro.ir:8443/", true},
    {"https://app.kavro.ir:8443", "https://app.kavro.ir/", false},
    {"https://app.kavro.ir/app/*", "https://app.kavro.ir/app/time", true},
    {"https://app.kavro.ir/app/*", "https://app.kavro.ir/other", false},
    {"https://app.kavro.ir/a b", "https://app.kavro.ir/a%20b", true},
    {"https://app.kavro.ir?q=1", "https://app.kavro.ir/x?q=1", true},
    {"https://app.kavro.ir?q=1", "https://app.kavro.ir/x?q=2", false},
    {"https://app.kavro.ir#top", "https://app.kavro.ir/#top", true},
    {"https://app.kavro.ir#top", "https://app.kavro.ir/", false},
    {"https://u@app.kavro.ir", "https://u@app.kavro.ir/", true},
    {"https://u@app.kavro.ir", "https://app.kavro.ir/", false},
    {"https://127.0.0.1", "https://127.1/", true},
    {"https://app.kavro.ir/a^*", "https://app.kavro.ir/a^b", true},
    {"https://app.kavro.ir/p?a'*", "https://app.kavro.ir/p?a'b", true},
};

TEST(UrlPattern, MatchesParsedUrls) {
    for (const auto& c : match_cases) {
        auto compiled = UrlPattern::compile(c.pattern);
        ASSERT_TRUE(compiled) << c.pattern << ": " << compiled.error();
        const auto parsed = url::parse(c.url);
        ASSERT_TRUE(parsed) << c.url;
        EXPECT_EQ(compiled->matches(*parsed), c.matches) << c.pattern << " against " << c.url;
    }
}

}  // namespace
}  // namespace kavro::pattern
