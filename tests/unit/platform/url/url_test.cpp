// Cases the web-platform-tests data does not reach.
#include <gtest/gtest.h>

#include "platform/url/internal.h"
#include "platform/url/url.h"

namespace {

using kavro::url::href;
using kavro::url::parse;

TEST(UrlParse, BaseGivenAsText) {
    const auto url = parse("../c?d", std::string_view("https://Example.com:8443/a/b/"));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(href(*url), "https://example.com:8443/a/c?d");
    EXPECT_FALSE(parse("c", std::string_view("not a url")).has_value());
    EXPECT_FALSE(parse("", std::string_view("")).has_value());
}

TEST(UrlParse, RecordFields) {
    const auto url = parse("HTTPS://user:pw@App.Kavro.IR:443/p/q?x#y");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->username, "user");
    EXPECT_EQ(url->password, "pw");
    ASSERT_TRUE(url->host.has_value());
    EXPECT_EQ(*url->host, "app.kavro.ir");
    EXPECT_FALSE(url->port.has_value());
    EXPECT_EQ(url->path, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(url->query, "x");
    EXPECT_EQ(url->fragment, "y");

    const auto opaque = parse("mailto:someone@example.com");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_TRUE(opaque->has_opaque_path);
    EXPECT_FALSE(opaque->host.has_value());
    EXPECT_EQ(kavro::url::origin(*opaque), "null");
}

TEST(UrlParse, IllFormedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string input;
        std::optional<std::string> href;
    };
    const Case cases[] = {
        {"http://h/a\xFF"
         "b",
         "http://h/a%EF%BF%BDb"},
        {"http://h/?\xC3", "http://h/?%EF%BF%BD"},
        // One replacement per maximal ill-formed subpart, as the WHATWG decoder gives.
        {"http://h/#\xE2\x82", "http://h/#%EF%BF%BD"},
        {"http://h/\xED\xA0\x80", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"http://h\xFF/", std::nullopt},
        {"http://h%FF/", std::nullopt},
        {"sc://h\xFF/", "sc://h%EF%BF%BD/"},
    };
    for (const Case& c : cases) {
        const auto url = parse(c.input);
        ASSERT_EQ(url.has_value(), c.href.has_value()) << c.input;
        if (url) {
            EXPECT_EQ(href(*url), *c.href) << c.input;
        }
    }
}

TEST(UrlParse, OpaquePathNeverEndsInASpaceBeforeQueryOrFragment) {
    EXPECT_EQ(href(*parse("a:b ?c")), "a:b%20?c");
    EXPECT_EQ(href(*parse("a:b  #c")), "a:b %20#c");
    EXPECT_EQ(href(*parse("a:b c")), "a:b c");
}

}  // namespace

namespace kavro::url::detail {
namespace {

// The parser hands the host parsers valid UTF-8 only; they still refuse any other byte rather than read it as
// the end of the text.
TEST(UrlHostParsers, RefuseBytesOutsideAscii) {
    for (std::string_view input : {"::1\xFF", "::1\x80", "1::\xFF", "::1.2.3.4\xFF"}) {
        EXPECT_FALSE(parse_ipv6(input)) << input;
    }
    EXPECT_TRUE(parse_ipv6("::1"));
    EXPECT_FALSE(parse_ipv4("1.2.3.4\xFF"));
}

}  // namespace
}  // namespace kavro::url::detail
