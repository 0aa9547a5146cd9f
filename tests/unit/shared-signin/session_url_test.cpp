/*
 * Pins down how a ticket and a next path become one session address, and how loosely written next
 * paths are reduced to a path on the site itself.
 */
#include "kavro/signin/url/session_url.h"

#include <gtest/gtest.h>

#include <string>

#include "kavro/build_config.h"

namespace kavro::signin {
namespace {

const std::string origin(build::web_origin);

TEST(SessionUrl, PercentEncodesEveryByteButTheUnreserved) {
    EXPECT_EQ(percent_encode_component("/app/time-marvo?standalone=1&sv=1.0.0.9"),
              "%2Fapp%2Ftime-marvo%3Fstandalone%3D1%26sv%3D1.0.0.9");
    EXPECT_EQ(percent_encode_component(""), "");
    EXPECT_EQ(percent_encode_component("~-._AZaz09"), "~-._AZaz09");
    // A space becomes %20, not +, and a non-ASCII letter is encoded byte by byte in upper-case
    // hex.
    EXPECT_EQ(percent_encode_component(" +%\xC3\xA9"), "%20%2B%25%C3%A9");
}

TEST(SessionUrl, BuildsTheSessionAddress) {
    EXPECT_EQ(
        session_url("t k/=", "/app/time-marvo?standalone=1&sv=1.0.0.9"),
        origin +
            "/api/sso/session?ticket=t%20k%2F%3D&next=%2Fapp%2Ftime-marvo%3Fstandalone%3D1%26sv%3D1.0.0.9");
}

TEST(SessionUrl, NormalizesTheNextPath) {
    struct Case {
        std::string input;
        std::string path;
    };
    // Each result starts with exactly one slash, since a browser would take "//h/p" as host h.
    // Without a scheme, text before the first slash is dropped too: "app/x" gives "/x". Outer
    // white space goes, including the Unicode kinds, but inner spaces stay.
    const Case cases[] = {
        {origin + "/app/time-marvo?standalone=1&sv=1.0.0.9", "/app/time-marvo?standalone=1&sv=1.0.0.9"},
        {origin, "/"},
        {"", "/"},
        {"//h/p", "/h/p"},
        {"///p", "/p"},
        {"?a=1", "/?a=1"},
        {"#top", "/#top"},
        {"app/x", "/x"},
        {"plain", "/"},
        {" \t/a b\n", "/a b"},
        {"https://h//x", "/x"},
        {"\xE3\x80\x80/p\xC2\xA0", "/p"},
        {"//", "/"},
        {"a://b://c/d", "/c/d"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_next_path(c.input), c.path) << c.input;
}

}  // namespace
}  // namespace kavro::signin
