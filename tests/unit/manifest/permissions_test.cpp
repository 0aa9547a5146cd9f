#include "manifest/permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "manifest/builtin_commands.h"

namespace kavro::manifest {
namespace {

// No description, scope values, platform restriction or format version.
void expect_no_optional_fields(const Permission& permission) {
    EXPECT_FALSE(permission.description) << permission.identifier;
    EXPECT_FALSE(permission.allowed_scope_values) << permission.identifier;
    EXPECT_FALSE(permission.denied_scope_values) << permission.identifier;
    EXPECT_FALSE(permission.platforms) << permission.identifier;
    EXPECT_FALSE(permission.format_version) << permission.identifier;
}

TEST(AppPermissionTable, HoldsAnAllowAndADenyPermissionPerCommand) {
    const PermissionTable table = build_app_permission_table();
    EXPECT_FALSE(table.default_set);
    EXPECT_TRUE(table.named_sets.empty());
    EXPECT_FALSE(table.scope_schema);
    ASSERT_EQ(table.permissions.size(), 60u);
    EXPECT_TRUE(std::is_sorted(own_command_names.begin(), own_command_names.end()));

    // Allow permissions in the order of the commands, then the deny permissions in the same order.
    auto entry = table.permissions.begin();
    for (const char* kind : {"allow-", "deny-"}) {
        for (std::string_view command : own_command_names) {
            std::string dashed(command);
            std::replace(dashed.begin(), dashed.end(), '_', '-');
            ASSERT_EQ(entry->first, kind + dashed);
            const Permission& permission = entry->second;
            EXPECT_EQ(permission.identifier, entry->first);
            expect_no_optional_fields(permission);
            const std::vector<std::string> just_this{std::string(command)};
            if (std::string_view(kind) == "allow-") {
                EXPECT_EQ(permission.allowed_commands, just_this);
                EXPECT_TRUE(permission.denied_commands.empty());
            } else {
                EXPECT_EQ(permission.denied_commands, just_this);
                EXPECT_TRUE(permission.allowed_commands.empty());
            }
            ++entry;
        }
    }
    EXPECT_EQ(table.permissions.at("allow-kavro-window-ctl").allowed_commands,
              std::vector<std::string>{"kavro_window_ctl"});
    // A permission names its command whole: forget does not cover forget_here.
    EXPECT_EQ(table.permissions.at("allow-kavro-signin-forget").allowed_commands,
              std::vector<std::string>{"kavro_signin_forget"});
    EXPECT_EQ(table.permissions.at("allow-kavro-signin-forget-here").allowed_commands,
              std::vector<std::string>{"kavro_signin_forget_here"});
}

TEST(CoreTables, DescribeTheBuiltInCommandsByArea) {
    const TableOfTables tables = build_core_tables();
    ASSERT_EQ(tables.size(), 10u);
    const PermissionTable& umbrella = tables.at("core");
    EXPECT_TRUE(umbrella.permissions.empty());
    ASSERT_TRUE(umbrella.default_set);
    ASSERT_EQ(umbrella.default_set->permissions.size(), 9u);

    struct AreaCount {
        std::string_view area;
        std::size_t commands, in_default;
    };
    constexpr AreaCount counts[] = {{"app", 15, 8},   {"event", 4, 4},    {"image", 5, 5},
                                    {"menu", 22, 22}, {"path", 8, 8},     {"resources", 1, 1},
                                    {"tray", 12, 12}, {"webview", 18, 4}, {"window", 78, 28}};
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        const std::string name = "core:" + std::string(counts[i].area);
        EXPECT_EQ(umbrella.default_set->permissions[i], name + ":default");
        const PermissionTable& table = tables.at(name);
        EXPECT_FALSE(table.scope_schema) << name;
        EXPECT_EQ(table.permissions.size(), 2 * counts[i].commands) << name;
        ASSERT_TRUE(table.default_set) << name;
        EXPECT_EQ(table.default_set->permissions.size(), counts[i].in_default) << name;
        for (const auto& member : table.default_set->permissions) {
            EXPECT_TRUE(member.starts_with("allow-")) << member;  // no deny rule is ever granted
            EXPECT_TRUE(table.permissions.contains(member)) << member;
        }
        for (const auto& [key, permission] : table.permissions) {
            EXPECT_EQ(permission.identifier, key);
            EXPECT_EQ(permission.allowed_commands.size() + permission.denied_commands.size(), 1u) << key;
            expect_no_optional_fields(permission);
        }
    }
    // The four event commands the framework implements, under these names.
    const auto& event = tables.at("core:event").permissions;
    for (std::string_view command : {"listen", "unlisten", "emit", "emit_to"}) {
        EXPECT_TRUE(event.contains(allow_permission_name(command))) << command;
    }
}

}  // namespace
}  // namespace kavro::manifest
