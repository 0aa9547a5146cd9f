#include "src/main/start_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavro::app {
namespace {

const std::string built_in = "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9";

TEST(BuiltInStartAddress, IsTheOriginPanelPathAndQuery) {
    EXPECT_EQ(built_in_start_address(), built_in);
    EXPECT_EQ(built_in_start_address().size(), 59u);
}

TEST(ChooseStartAddress, KeepsAnHttpsAddressOnTheOwnHostAsTyped) {
    for (const char* typed : {
             "https://app.kavro.ir/other/page?x=1#top",
             "https://app.kavro.ir:8443/app/time-marvo",
             "https://APP.Kavro.IR/app/time-marvo",
             "HTTPS://app.kavro.ir/app/time-marvo",
             "https://user:secret@app.kavro.ir/",
             "https://app.kavro.ir",
             "  https://app.kavro.ir/app/time-marvo?q=\"\\",
         }) {
        const std::vector<std::string> args{"kavro-time-marvo", typed, "ignored"};
        EXPECT_EQ(choose_start_address(args), typed);
    }
}

TEST(ChooseStartAddress, FallsBackToTheBuiltInAddress) {
    for (const char* typed : {
             "http://app.kavro.ir/app/time-marvo",
             "https://sub.app.kavro.ir/app/time-marvo",
             "https://www.kavro.ir/app/time-marvo",
             "https://kavro.ir/app/time-marvo",
             "https://app.kavro.ir.example.com/",
             "https://app.kavro.ir./",
             "wss://app.kavro.ir/",
             "/app/time-marvo",
             "app.kavro.ir/app/time-marvo",
             "https://",
             "not an address",
             "",
             "--KAVRO-SIGNOUT",
         }) {
        const std::vector<std::string> args{"kavro-time-marvo", typed};
        EXPECT_EQ(choose_start_address(args), built_in) << typed;
    }
}

TEST(ChooseStartAddress, LooksOnlyAtTheFirstArgument) {
    EXPECT_EQ(choose_start_address(std::vector<std::string>{}), built_in);
    EXPECT_EQ(choose_start_address(std::vector<std::string>{"kavro-time-marvo"}), built_in);
    const std::vector<std::string> second_only{"kavro-time-marvo", "x", "https://app.kavro.ir/other"};
    EXPECT_EQ(choose_start_address(second_only), built_in);
}

}  // namespace
}  // namespace kavro::app
