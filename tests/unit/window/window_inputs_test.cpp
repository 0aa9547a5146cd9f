// What the window commands make of a page's inputs: labels, sizes, addresses and the further windows' script.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/window/further_window_script.h"
#include "src/window/platform_address.h"
#include "src/window/window_label.h"
#include "src/window/window_sizes.h"

namespace kavro::window {
namespace {

TEST(WindowInputs, LabelsKeepFortyEightAllowedCharacters) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "kavro-game"},
        {"", "kavro-game"},
        {"!!/ .", "kavro-game"},
        {"a b/c", "abc"},
        {"kavro-battle-7", "kavro-battle-7"},
        {"Private_X-9", "Private_X-9"},
        {"ü-é", "-"},
        {std::string(60, 'x'), std::string(48, 'x')},
        {"!" + std::string(48, 'y') + "z", std::string(48, 'y')},
    };
    for (const auto& [asked, label] : cases)
        EXPECT_EQ(further_window_label(asked), label) << asked.value_or("none");
}

TEST(WindowInputs, SizesTakeTheirDefaultsAndAreHeldToTheirRanges) {
    struct Case {
        std::optional<double> width, height;
        const SizeLimits& limits;
        double held_width, held_height;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, window_ctl_size_limits, 1280, 800},
        {100, 99999, window_ctl_size_limits, 320, 4320},
        {99999, -1, window_ctl_size_limits, 7680, 240},
        {320, 240, window_ctl_size_limits, 320, 240},
        {10, std::nullopt, further_window_size_limits, 480, 800},
        {std::nullopt, 10, further_window_size_limits, 1280, 360},
        {7681, 4321, further_window_size_limits, 7680, 4320},
    };
    for (const auto& c : cases) {
        const auto size = held_size(c.width, c.height, c.limits);
        EXPECT_EQ(size.width, c.held_width);
        EXPECT_EQ(size.height, c.held_height);
    }
}

TEST(WindowInputs, OnlyHttpsOnThePlatformsHostIsAccepted) {
    const std::pair<const char*, std::optional<AddressRefusal>> cases[] = {
        {"https://app.kavro.ir/x", std::nullopt},
        {"https://APP.kavro.ir:8443/x?y#z", std::nullopt},
        {"https://user:pw@app.kavro.ir/", std::nullopt},
        {"http://app.kavro.ir/x", AddressRefusal::foreign_host},
        {"https://www.kavro.ir/x", AddressRefusal::foreign_host},
        {"https://app.kavro.ir.evil.example/", AddressRefusal::foreign_host},
        {"file:///etc/passwd", AddressRefusal::foreign_host},
        {"/x", AddressRefusal::bad_address},
        {"", AddressRefusal::bad_address},
    };
    for (const auto& [asked, refusal] : cases) {
        auto address = platform_page_address(asked);
        if (refusal) {
            ASSERT_FALSE(address.has_value()) << asked;
            EXPECT_EQ(address.error(), *refusal) << asked;
        } else {
            EXPECT_TRUE(address.has_value()) << asked;
        }
    }
}

TEST(WindowInputs, FurtherWindowScriptSetsOnlyThePanelAddress) {
    EXPECT_EQ(
        further_window_script("https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9", "bridge();"),
        "window.__KV_PANEL_URL=\"https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9\";\nbridge();");
    EXPECT_EQ(further_window_script("a\"b\\c", ""), "window.__KV_PANEL_URL=\"a\\\"b\\\\c\";\n");
}

}  // namespace
}  // namespace kavro::window
