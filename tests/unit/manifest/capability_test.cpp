#include "manifest/capability.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "kavro/build_config.h"
#include "manifest/application_context.h"
#include "manifest/builtin_commands.h"
#include "manifest/permissions.h"

namespace kavro::manifest {
namespace {

constexpr std::string_view panel = "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9";

class Capability : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        auto context = build_application_context({}, {});
        ASSERT_TRUE(context) << context.error();
        table_ = new CapabilityTable(std::move(context->capabilities));
    }
    static void TearDownTestSuite() {
        delete table_;
        table_ = nullptr;
    }

    // "local" stands for a page of the shell's own origin.
    static AuthorizedGrants check(std::string_view command, std::string_view window, std::string_view page,
                                  std::string_view webview = "main") {
        if (page == "local") return authorize_command(*table_, command, window, webview, PageCaller::local());
        const auto page_url = url::parse(page);
        EXPECT_TRUE(page_url) << page;
        if (!page_url) return {};
        return authorize_command(*table_, command, window, webview, PageCaller::remote(*page_url));
    }

    static bool allowed(std::string_view command, std::string_view window, std::string_view page) {
        return !check(command, window, page).empty();
    }

    static std::vector<std::string> default_builtin_names() {
        std::vector<std::string> names;
        for (const BuiltinArea& area : builtin_areas()) {
            for (const BuiltinCommand& command : area.commands) {
                if (command.in_default_set)
                    names.push_back(builtin_command_full_name(area.name, command.name));
            }
        }
        return names;
    }

    static inline CapabilityTable* table_ = nullptr;
};

TEST_F(Capability, HoldsTheOwnAndDefaultBuiltInNamesWithFourGrantsEach) {
    const CapabilityTable& table = *table_;
    std::set<std::string> expected(own_command_names.begin(), own_command_names.end());
    for (auto& name : default_builtin_names()) expected.insert(name);
    ASSERT_EQ(expected.size(), 122u);
    std::set<std::string> actual;
    for (const auto& [name, grants] : table.allowed_commands) actual.insert(name);
    EXPECT_EQ(actual, expected);

    const std::string wildcard = "https://*." + std::string(build::platform_domain);
    const std::string_view remote_sources[] = {build::web_origin, build::second_origin, wildcard};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(platform_remote_patterns()[i], remote_sources[i]);
    for (const auto& [name, grants] : table.allowed_commands) {
        ASSERT_EQ(grants.size(), 4u) << name;
        EXPECT_TRUE(std::holds_alternative<LocalPageContext>(grants[0].page_context)) << name;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* remote = std::get_if<RemotePageContext>(&grants[i + 1].page_context);
            ASSERT_TRUE(remote) << name;
            EXPECT_EQ(remote->pattern.source(), remote_sources[i]) << name;
        }
        for (const CommandGrant& grant : grants) {
            ASSERT_EQ(grant.window_label_patterns.size(), 3u);
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(grant.window_label_patterns[i].source(), granted_window_labels[i]);
            }
            EXPECT_TRUE(grant.webview_label_patterns.empty());
            EXPECT_FALSE(grant.scope_key);
        }
    }
    EXPECT_TRUE(table.denied_commands.empty());
    EXPECT_TRUE(table.command_scopes.empty());
    EXPECT_TRUE(table.global_scopes.empty());
    EXPECT_TRUE(table.check_app_commands);

    std::set<std::string> table_names;
    for (const auto& [name, permissions] : table.tables) table_names.insert(name);
    EXPECT_EQ(table_names, (std::set<std::string>{"__app-acl__", "core", "core:app", "core:event",
                                                  "core:image", "core:menu", "core:path", "core:resources",
                                                  "core:tray", "core:webview", "core:window"}));
    EXPECT_EQ(table.tables.at("__app-acl__").permissions.size(), 60u);
}

TEST_F(Capability, LetsTheMainWindowOfThePlatformCallEveryGrantedName) {
    for (const auto& [name, grants] : table_->allowed_commands) {
        const AuthorizedGrants result = check(name, "main", panel);
        // The web origin's grant and the wildcard subdomain grant, in table order.
        ASSERT_EQ(result.size(), 2u) << name;
        EXPECT_EQ(&result[0], &grants[1]) << name;
        EXPECT_EQ(&result[1], &grants[3]) << name;
    }
}

TEST_F(Capability, RefusesNamesOutsideTheTable) {
    std::vector<std::string> refused = {"plugin:window|set_size",
                                        "plugin:window|close",
                                        "kavro_unknown",
                                        "",
                                        "KAVRO_APP_READY",
                                        "kavro_app_ready ",
                                        "plugin:window|",
                                        "window|inner_size",
                                        "plugin:window|inner_size|x",
                                        "inner_size"};
    for (const BuiltinArea& area : builtin_areas()) {
        for (const BuiltinCommand& command : area.commands) {
            if (!command.in_default_set)
                refused.push_back(builtin_command_full_name(area.name, command.name));
        }
    }
    ASSERT_EQ(refused.size(), 10u + 71u);
    for (const auto& name : refused) {
        EXPECT_FALSE(allowed(name, "main", panel)) << name;
        EXPECT_FALSE(allowed(name, "main", "local")) << name;
    }
}

TEST_F(Capability, RefusesEverythingToAWindowWithoutAGrantedLabel) {
    for (const auto& [name, grants] : table_->allowed_commands) {
        for (std::string_view page :
             {panel, std::string_view("https://www.kavro.ir/"), std::string_view("local")}) {
            EXPECT_TRUE(check(name, "kavro-game", page, "kavro-game").empty()) << name << " " << page;
            // The webview label grants nothing either: no grant has webview-label patterns.
            EXPECT_TRUE(check(name, "kavro-game", page, "main").empty()) << name << " " << page;
        }
    }
    EXPECT_FALSE(allowed("tts_available", "kavro-game", panel));
    EXPECT_FALSE(allowed("plugin:event|listen", "kavro-game", panel));
}

TEST_F(Capability, MatchesWindowLabelsWholeAndCaseSensitively) {
    struct Case {
        std::string_view label;
        bool allowed;
    };
    constexpr Case cases[] = {
        {"main", true},     {"kavro-battle-", true},   {"kavro-battle-7", true}, {"kavro-battle-x-y", true},
        {"private-", true}, {"private-notes", true},   {"Private-notes", false}, {"Main", false},
        {"main2", false},   {"kavro-battle", false},   {"xmain", false},         {"private", false},
        {"", false},        {"KAVRO-BATTLE-7", false},
    };
    for (const auto& c : cases) {
        for (std::string_view command : {"kavro_app_ready", "plugin:event|emit"}) {
            EXPECT_EQ(allowed(command, c.label, panel), c.allowed) << "label \"" << c.label << "\"";
            EXPECT_EQ(allowed(command, c.label, "local"), c.allowed) << "label \"" << c.label << "\" local";
        }
    }
}

TEST_F(Capability, AdmitsOnlyHttpsPagesOfThePlatformOnTheDefaultPort) {
    struct Case {
        std::string_view page;
        bool allowed;
    };
    constexpr Case cases[] = {
        {"https://app.kavro.ir/", true},
        {"https://app.kavro.ir:443/x", true},
        {"https://www.kavro.ir/any?q=1#f", true},
        {"https://a.b.c.kavro.ir/deep/path?x=y#z", true},
        {"https://user:secret@app.kavro.ir/", true},
        {"https://APP.KAVRO.IR/", true},
        {"http://app.kavro.ir/", false},
        {"https://app.kavro.ir:8443/", false},
        {"https://sub.kavro.ir:8443/", false},
        {"https://kavro.ir/", false},
        {"https://app.kavro.ir.evil.com/", false},
        {"https://evil.com/.kavro.ir/", false},
        {"https://evilkavro.ir/", false},
        {"https://app.kavro.ir./", false},
        {"wss://app.kavro.ir/", false},
        {"file:///app.kavro.ir/", false},
        {"https://127.0.0.1/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(allowed("kavro_app_ready", "main", c.page), c.allowed) << c.page;
        EXPECT_EQ(allowed("plugin:window|inner_size", "private-x", c.page), c.allowed) << c.page;
    }
}

TEST_F(Capability, LetsALocalPageThroughTheLocalGrantOnly) {
    const auto& grants = table_->allowed_commands.find("kavro_open_window")->second;
    const AuthorizedGrants result = check("kavro_open_window", "main", "local");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(&result[0], &grants[0]);
    // A remote page never matches the local grant, whatever its address.
    for (const CommandGrant* grant : check("kavro_open_window", "main", "https://www.kavro.ir/")) {
        EXPECT_FALSE(std::holds_alternative<LocalPageContext>(grant->page_context));
    }
}

// The built table has no deny rules and no webview-label patterns; a changed copy shows how the check
// treats them.
TEST_F(Capability, AppliesDenyRulesByPageContextAndWebviewLabelsBesideWindowLabels) {
    CapabilityTable table = *table_;
    table.denied_commands["kavro_app_ready"].push_back(
        CommandGrant{LocalPageContext{}, {pattern::Glob::compile("*")}, {}, std::nullopt});
    std::vector<CommandGrant>& grants = table.allowed_commands.at("tts_speak");
    for (CommandGrant& grant : grants) grant.webview_label_patterns.push_back(pattern::Glob::compile("wv-*"));
    const auto page_url = url::parse(panel);
    ASSERT_TRUE(page_url);
    const PageCaller remote = PageCaller::remote(*page_url);

    // A deny rule for local pages refuses local callers in any window, but not remote ones.
    EXPECT_TRUE(authorize_command(table, "kavro_app_ready", "main", "main", PageCaller::local()).empty());
    EXPECT_EQ(authorize_command(table, "kavro_app_ready", "main", "main", remote).size(), 2u);
    // Either label may match.
    EXPECT_EQ(authorize_command(table, "tts_speak", "kavro-game", "wv-1", remote).size(), 2u);
    EXPECT_EQ(authorize_command(table, "tts_speak", "main", "other", remote).size(), 2u);
    EXPECT_TRUE(authorize_command(table, "tts_speak", "kavro-game", "other", remote).empty());
    EXPECT_EQ(authorize_command(table, "tts_speak", "kavro-game", "wv-", PageCaller::local()).size(), 1u);
}

TEST(CapabilityTable, StopsBuildingWhenARemotePatternDoesNotCompile) {
    const RemotePatternTexts good = platform_remote_patterns();
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (std::string_view bad : {"https://(a).kavro.ir", "https://:sub.kavro.ir", "app.kavro.ir"}) {
            RemotePatternTexts texts = good;
            texts[i] = std::string(bad);
            const auto table = build_capability_table(build_app_permission_table(), texts);
            ASSERT_FALSE(table) << bad;
            EXPECT_NE(table.error().find(bad), std::string::npos) << table.error();
        }
    }
    EXPECT_TRUE(build_capability_table(build_app_permission_table(), good));
}

TEST_F(Capability, LetsTheUnhandledOwnNamesThroughTheGate) {
    for (std::string_view name : unhandled_own_command_names)
        EXPECT_TRUE(allowed(name, "main", panel)) << name;
}

}  // namespace
}  // namespace kavro::manifest
