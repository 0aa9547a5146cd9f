#include "manifest/application_context.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "manifest/default_icon.h"

namespace kavro::manifest {
namespace {

constexpr std::string_view page_api = "(function (key) {})";

TEST(ApplicationContext, CarriesTheProductAndConfiguration) {
    const auto context = build_application_context({}, {page_api});
    ASSERT_TRUE(context) << context.error();
    const Configuration& config = context->configuration;
    EXPECT_EQ(config.product_name, "Kavro-time-marvo");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.identifier, "io.kavro.desktop.time-marvo");
    EXPECT_EQ(config.identifier.size(), 27u);
    EXPECT_TRUE(config.windows_at_start.empty());
    EXPECT_FALSE(config.content_security_policy);
    EXPECT_TRUE(config.extra_response_headers.empty());
    EXPECT_FALSE(config.freeze_prototype);
    EXPECT_EQ(config.built_in_pages_dir, "../dist-stub");
    EXPECT_FALSE(config.webview_runtime_folder);
    EXPECT_TRUE(context->pages.empty());

    const PackageInfo& package = context->package;
    EXPECT_EQ(package.name, "Kavro-time-marvo");
    EXPECT_EQ(package.authors, "Kavro");
    EXPECT_EQ(package.description, "Kavro desktop standalone \xE2\x80\x94 time-marvo");
    EXPECT_EQ(package.description.size(), 39u);
    // 1.0.0, whatever version the start address carries in its query.
    EXPECT_EQ(package.version.major, 1u);
    EXPECT_EQ(package.version.minor, 0u);
    EXPECT_EQ(package.version.patch, 0u);
    EXPECT_TRUE(package.version.pre_release.empty());
    EXPECT_TRUE(package.version.build.empty());

    ASSERT_EQ(context->page_api_scripts.size(), 1u);
    EXPECT_EQ(context->page_api_scripts[0], page_api);
    EXPECT_TRUE(context->capabilities.check_app_commands);
}

TEST(ApplicationContext, RefersToTheBuiltInIconPixels) {
    const auto context = build_application_context({}, {page_api});
    ASSERT_TRUE(context) << context.error();
    const Icon& icon = context->default_icon;
    EXPECT_EQ(icon.width, 16u);
    EXPECT_EQ(icon.height, 16u);
    ASSERT_EQ(icon.rgba.size(), 1024u);
    EXPECT_EQ(icon.rgba.data(), default_icon_rgba.data());
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
        colours.insert(std::uint32_t{icon.rgba[i]} << 24 | std::uint32_t{icon.rgba[i + 1]} << 16 |
                       std::uint32_t{icon.rgba[i + 2]} << 8 | icon.rgba[i + 3]);
    }
    EXPECT_GE(colours.size(), 3u) << "an image, not a blank square";
}

TEST(SemanticVersion, ParsesByTheRules) {
    struct Case {
        std::string_view text;
        bool valid;
        std::uint64_t major = 0, minor = 0, patch = 0;
        std::string_view pre_release = {}, build = {};
    };
    const Case cases[] = {
        {"1.0.0", true, 1, 0, 0, "", ""},
        {"0.10.20", true, 0, 10, 20, "", ""},
        {"1.2.3-alpha.1", true, 1, 2, 3, "alpha.1", ""},
        {"1.2.3+build.5", true, 1, 2, 3, "", "build.5"},
        {"1.2.3-rc-1+001", true, 1, 2, 3, "rc-1", "001"},  // leading zeros are fine in build metadata
        {"1.2.3----RC-SNAPSHOT.12.9.1--.12+788", true, 1, 2, 3, "---RC-SNAPSHOT.12.9.1--.12", "788"},
        {"1.0.0-0A.is.legal+b-1", true, 1, 0, 0, "0A.is.legal", "b-1"},
        {"1.0.0-0", true, 1, 0, 0, "0", ""},
        {"1.0.0+a+b", false},
        {"1.0.0-a b", false},
        {"1.0.0+a.", false},
        {" 1.0.0", false},
        {"1.-1.0", false},
        {"1.0.0.9", false},
        {"1.0", false},
        {"01.0.0", false},
        {"1.0.0-01", false},
        {"1.0.0-", false},
        {"1.0.0-a..b", false},
        {"1.0.0+", false},
        {"1.0.0-a_b", false},
        {"v1.0.0", false},
        {"1.0.x", false},
        {"99999999999999999999.0.0", false},
    };
    for (const auto& c : cases) {
        const auto version = parse_semantic_version(c.text);
        ASSERT_EQ(version.has_value(), c.valid) << c.text;
        if (!version) continue;
        EXPECT_EQ(version->major, c.major) << c.text;
        EXPECT_EQ(version->minor, c.minor) << c.text;
        EXPECT_EQ(version->patch, c.patch) << c.text;
        EXPECT_EQ(version->pre_release, c.pre_release) << c.text;
        EXPECT_EQ(version->build, c.build) << c.text;
    }
}

}  // namespace
}  // namespace kavro::manifest
