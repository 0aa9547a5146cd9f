#include "framework/desktop_address.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro::framework {
namespace {

TEST(DesktopAddress, OnlySchemesTheWebviewLeavesAloneMayLeaveIt) {
    struct Case {
        std::string address;
        bool may;
    };
    const Case cases[] = {
        {"mailto:help@kavro.ir", true},
        {"tel:+982100000000", true},
        {"kavro-test-app://open?x=1", true},
        {"MAILTO:help@kavro.ir", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {" JavaScript:alert(1)", false},
        {"data:text/html,hi", false},
        {"blob:https://app.kavro.ir/x", false},
        {"about:blank", false},
        {"kavro://localhost/index.html", false},
        {"https://app.kavro.ir/", false},
        {"http://app.kavro.ir/", false},
        {"ws://app.kavro.ir/", false},
        {"ftp://kavro.ir/", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(may_hand_to_desktop(c.address), c.may) << c.address;
}

TEST(DesktopAddress, ShownAddressIsPlainAndCut) {
    EXPECT_EQ(shown_address("mailto:help@kavro.ir"), "mailto:help@kavro.ir");
    EXPECT_EQ(shown_address(std::string("tel:1\n2\0003\x7f", 10)), "tel:1\uFFFD2\uFFFD3\uFFFD");
    EXPECT_EQ(shown_address("x:\xff"), "x:\uFFFD");
    const std::string long_address = "mailto:" + std::string(1000, 'a');
    EXPECT_EQ(shown_address(long_address), long_address.substr(0, longest_shown_address) + "…");
    const std::string exact(longest_shown_address, 'b');
    EXPECT_EQ(shown_address(exact), exact);
    // Cut on characters, not bytes.
    std::string wide;
    for (std::size_t i = 0; i < longest_shown_address + 5; ++i) wide += "ش";
    std::string cut;
    for (std::size_t i = 0; i < longest_shown_address; ++i) cut += "ش";
    EXPECT_EQ(shown_address(wide), cut + "…");
}

}  // namespace
}  // namespace kavro::framework
