#include <gtest/gtest.h>

#include "src/main/setup.h"

namespace kavro::app {
namespace {

TEST(MainWindowFirstPage, OpensWebAddressesAsParsedAndAnythingElseAsTheOwnPage) {
    EXPECT_EQ(main_window_first_page("https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9").value(),
              "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9");
    EXPECT_EQ(main_window_first_page("https://APP.kavro.ir:443/a b").value(), "https://app.kavro.ir/a%20b");
    EXPECT_EQ(main_window_first_page("HTTPS://app.kavro.ir/app/time-marvo").value(), "index.html");
    EXPECT_EQ(main_window_first_page("htt").value(), "index.html");
    EXPECT_EQ(main_window_first_page("").value(), "index.html");
}

TEST(MainWindowFirstPage, AWebAddressThatDoesNotParseIsFatal) {
    for (const char* address : {"https://", "httpnothing"}) {
        const auto page = main_window_first_page(address);
        ASSERT_FALSE(page.has_value()) << address;
        EXPECT_EQ(page.error().text, "invalid start address");
        EXPECT_TRUE(page.error().fatal);
    }
}

}  // namespace
}  // namespace kavro::app
