// The offline page's text: HTML escaping in its fixed order, and the retry address as a script string that no
// address can leave.
#include <gtest/gtest.h>

#include <string>

#include "src/offline/offline_page_html.h"

namespace kavro::offline {
namespace {

TEST(OfflinePageText, HtmlEscapingReplacesEachCharacterOnce) {
    const std::pair<std::string, std::string> cases[] = {
        {"Time Tracking", "Time Tracking"},
        {"a&b", "a&amp;b"},
        {"&lt;", "&amp;lt;"},
        {"<b>\"x\"</b>", "&lt;b&gt;&quot;x&quot;&lt;/b&gt;"},
        {"it's", "it's"},
        {"&amp;&quot;", "&amp;amp;&amp;quot;"},
        {"پیگیریِ زمان", "پیگیریِ زمان"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(escape_html(text), escaped) << text;
}

TEST(OfflinePageText, RetryAddressHasNoCharacterThatEndsTheStringOrTheElement) {
    const std::string hostile =
        "https://app.kavro.ir/a?q=\"</script><script>x()</script><!--\n\r\u2028\u2029'\\";
    const std::string literal = script_string_in_html(hostile);
    EXPECT_EQ(literal.front(), '"');
    EXPECT_EQ(literal.back(), '"');
    EXPECT_EQ(literal.find('<'), std::string::npos) << literal;
    for (const char* ending : {"\n", "\r", "\u2028", "\u2029"})
        EXPECT_EQ(literal.find(ending), std::string::npos);
    // Every quotation mark inside is escaped.
    for (std::size_t at = 1; at + 1 < literal.size(); ++at) {
        if (literal[at] == '"') {
            EXPECT_EQ(literal[at - 1], '\\') << literal;
        }
    }
    EXPECT_EQ(script_string_in_html("https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9"),
              "\"https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9\"");
}

TEST(OfflinePageText, ErrorLineAndPlacesOfTheValues) {
    EXPECT_EQ(error_line(12), "کدِ خطا · error 12");
    EXPECT_EQ(error_line(0), "کدِ خطا · error 0");
    const std::string page = offline_page_html("<T&>", "e\"1", "https://app.kavro.ir/x?a=1&b=2");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">")) << page;
    EXPECT_NE(page.find("<title>&lt;T&amp;&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>&lt;T&amp;&gt;</h1>"), std::string::npos);
    EXPECT_NE(page.find("<small>e&quot;1</small>"), std::string::npos);
    // In the script the address is not HTML-escaped: the ampersand stays.
    EXPECT_NE(page.find("\"https://app.kavro.ir/x?a=1&b=2\""), std::string::npos);
}

}  // namespace
}  // namespace kavro::offline
