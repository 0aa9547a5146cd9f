#include <gtest/gtest.h>

#include "src/main/setup.h"

namespace kavro::app {
namespace {

TEST(MainWindowFirstPage, OpensWebAddressesAsParsedAndAnythingElseAsTheOwnPage) {
    EXPECT_EQ(main_window_first_page("https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9"),
              "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9");
    EXPECT_EQ(main_window_first_page("https://APP.kavro.ir:443/a b"), "https://app.kavro.ir/a%20b");
    EXPECT_EQ(main_window_first_page("HTTPS://app.kavro.ir/app/time-marvo"), "index.html");
    EXPECT_EQ(main_window_first_page("htt"), "index.html");
    EXPECT_EQ(main_window_first_page(""), "index.html");
}

TEST(MainWindowFirstPageDeathTest, StopsOnAWebAddressThatDoesNotParse) {
    EXPECT_EXIT(main_window_first_page("https://"), testing::ExitedWithCode(101),
                "^invalid start address\n$");
    EXPECT_EXIT(main_window_first_page("httpnothing"), testing::ExitedWithCode(101), "invalid start address");
}

}  // namespace
}  // namespace kavro::app
