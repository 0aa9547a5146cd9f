#include "src/main/own_page.h"

#include <gtest/gtest.h>

namespace kavro::app {
namespace {

framework::Result<url::Url> address(const char* text) {
    auto parsed = url::parse(text);
    if (!parsed) return std::unexpected(std::string{"unparsable test address"});
    return *parsed;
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
        EXPECT_EQ(is_own_page_address(c.label, address(c.address)), c.own) << c.label << ' ' << c.address;
    }
    EXPECT_FALSE(is_own_page_address("main", std::unexpected(std::string{"the window is closed"})));
}

}  // namespace
}  // namespace kavro::app
