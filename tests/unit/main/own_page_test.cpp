#include "src/main/own_page.h"

#include <gtest/gtest.h>

namespace kavro::app {
namespace {

std::optional<url::Url> address(const char* text) {
    return url::parse(text);
}

TEST(IsOwnPage, WantsTheMainWindowOnHttpsAtThePlatformHost) {
    const struct {
        const char* label;
        const char* address;
        bool own;
    } cases[] = {
        {"main", "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9", true},
        {"main", "https://app.kavro.ir:8443/other", true},
        {"main", "https://APP.KAVRO.IR/", true},
        {"main", "https://user:pw@app.kavro.ir/x?y#z", true},
        {"main", "http://app.kavro.ir/app/time-marvo", false},
        {"main", "https://www.kavro.ir/app/time-marvo", false},
        {"main", "https://kavro.ir/app/time-marvo", false},
        {"main", "https://x.app.kavro.ir/", false},
        {"main", "kavro://localhost/index.html", false},
        {"main", "about:blank", false},
        {"kavro-battle-7", "https://app.kavro.ir/app/time-marvo", false},
        {"Main", "https://app.kavro.ir/app/time-marvo", false},
        {"main ", "https://app.kavro.ir/app/time-marvo", false},
    };
    for (const auto& c : cases) {
        const auto parsed = address(c.address);
        ASSERT_TRUE(parsed.has_value()) << c.address;
        EXPECT_EQ(is_own_page_address(c.label, &*parsed), c.own) << c.label << ' ' << c.address;
    }
    EXPECT_FALSE(is_own_page_address("main", nullptr));
}

}  // namespace
}  // namespace kavro::app
