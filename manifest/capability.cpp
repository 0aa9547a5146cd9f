/*
 * Builds the table of command grants and answers whether a caller may use a command. Building
 * collects the app's commands and the built-in commands reached through the default sets, then
 * gives each name one grant for local pages and one for each remote pattern. At call time
 * authorize_command looks the name up and keeps the grants whose label and page context both fit.
 * A command without an entry gets an empty result.
 */
#include "manifest/capability.h"

#include <utility>

#include "kavro/build_config.h"
#include "manifest/builtin_commands.h"
#include "manifest/permissions.h"

namespace kavro::manifest {
namespace {

// A remote context needs a remote caller whose URL matches; any other context needs a local
// caller. The is_local test must come first, because remote_url is dereferenced right after it and
// has to be set for every remote caller.
bool context_matches(const PageContext& context, const PageCaller& caller) {
    if (const auto* remote = std::get_if<RemotePageContext>(&context)) {
        return !caller.is_local() && remote->pattern.matches(*caller.remote_url);
    }
    return caller.is_local();
}

// An empty pattern list matches no label.
bool any_matches(const std::vector<pattern::Glob>& patterns, std::string_view label) {
    for (const auto& glob : patterns) {
        if (glob.matches(label)) return true;
    }
    return false;
}

// The commands that a set of the given table allows, looked up through the permissions it names.
std::vector<std::string> commands_of_default_set(const TableOfTables& tables, std::string_view table_name) {
    std::vector<std::string> commands;
    const auto table = tables.find(std::string(table_name));
    // A missing table or default set yields no commands rather than an error, so a wrong name
    // shows up only as missing grants.
    if (table == tables.end() || !table->second.default_set) return commands;
    for (const std::string& permission_name : table->second.default_set->permissions) {
        const auto permission = table->second.permissions.find(permission_name);
        if (permission == table->second.permissions.end()) continue;
        for (const std::string& command : permission->second.allowed_commands) commands.push_back(command);
    }
    return commands;
}

// The full names of the built-in commands that the umbrella default set grants: each member names an area
// table's default set as "<table>:default".
std::vector<std::string> default_builtin_commands(const TableOfTables& tables) {
    std::vector<std::string> names;
    const auto umbrella = tables.find(std::string(core_table_name));
    if (umbrella == tables.end() || !umbrella->second.default_set) return names;
    for (const std::string& member : umbrella->second.default_set->permissions) {
        // "core:window:default" splits at its last colon into the table "core:window"; dropping
        // the five characters of "core:" leaves the area "window". A table name shorter than that
        // prefix would make substr throw.
        const std::size_t colon = member.rfind(':');
        const std::string table_name = member.substr(0, colon);
        const std::string_view area = std::string_view(table_name).substr(core_table_name.size() + 1);
        for (const std::string& command : commands_of_default_set(tables, table_name)) {
            names.push_back(builtin_command_full_name(area, command));
        }
    }
    return names;
}

// Gives one local grant plus one for each remote pattern, so the three platform patterns make
// four. The first pattern that does not compile ends the build with its error.
std::expected<std::vector<CommandGrant>, std::string> make_grants(const RemotePatternTexts& remote_patterns) {
    std::vector<CommandGrant> grants;
    // Compiles a fresh list on each call, so every grant owns its label patterns.
    const auto label_patterns = [] {
        std::vector<pattern::Glob> globs;
        globs.reserve(granted_window_labels.size());
        for (std::string_view label : granted_window_labels) globs.push_back(pattern::Glob::compile(label));
        return globs;
    };
    grants.push_back(CommandGrant{LocalPageContext{}, label_patterns(), {}, std::nullopt});
    for (const std::string& text : remote_patterns) {
        auto compiled = pattern::UrlPattern::compile(text);
        if (!compiled) return std::unexpected(compiled.error());
        grants.push_back(
            CommandGrant{RemotePageContext{std::move(*compiled)}, label_patterns(), {}, std::nullopt});
    }
    return grants;
}

}  // namespace

// Denials are checked first: one whose page context matches ends the call with an empty result,
// whatever the labels. Otherwise every matching grant is returned, not just the first.
AuthorizedGrants authorize_command(const CapabilityTable& table, std::string_view command,
                                   std::string_view window_label, std::string_view webview_label,
                                   const PageCaller& caller) {
    AuthorizedGrants result;
    if (const auto denied = table.denied_commands.find(command); denied != table.denied_commands.end()) {
        for (const CommandGrant& grant : denied->second) {
            if (context_matches(grant.page_context, caller)) return result;
        }
    }
    const auto allowed = table.allowed_commands.find(command);
    if (allowed == table.allowed_commands.end()) return result;
    for (const CommandGrant& grant : allowed->second) {
        // Labels first: they are cheaper than URL patterns, and both must hold.
        const bool label_matches = any_matches(grant.webview_label_patterns, webview_label) ||
                                   any_matches(grant.window_label_patterns, window_label);
        if (label_matches && context_matches(grant.page_context, caller)) result.push_back(grant);
    }
    return result;
}

RemotePatternTexts platform_remote_patterns() {
    return {std::string(build::web_origin), std::string(build::second_origin),
            "https://*." + std::string(build::platform_domain)};
}

std::expected<CapabilityTable, std::string> build_capability_table(PermissionTable app_permissions) {
    return build_capability_table(std::move(app_permissions), platform_remote_patterns());
}

std::expected<CapabilityTable, std::string> build_capability_table(
    PermissionTable app_permissions, const RemotePatternTexts& remote_patterns) {
    CapabilityTable table;
    table.tables = build_core_tables();
    // The app table must be in place before the loop below, which fetches it with at() and would
    // throw without it.
    table.tables.emplace(std::string(app_permission_table_name), std::move(app_permissions));

    std::vector<std::string> names;
    // App commands come from every permission in the app table, while built-in commands come only
    // through the default sets.
    for (const auto& [name, permission] :
         table.tables.at(std::string(app_permission_table_name)).permissions) {
        for (const std::string& command : permission.allowed_commands) names.push_back(command);
    }
    for (std::string& name : default_builtin_commands(table.tables)) names.push_back(std::move(name));

    for (std::string& name : names) {
        // Each name carries its own grants, with their own compiled patterns.
        auto grants = make_grants(remote_patterns);
        if (!grants) return std::unexpected(grants.error());
        // The limit counts the local grant too. The name is still needed for the error text here,
        // so it is moved only afterwards.
        if (grants->size() > max_grants_per_command) return std::unexpected("too many grants for " + name);
        table.allowed_commands.emplace(std::move(name), std::move(*grants));
    }
    table.check_app_commands = true;
    return table;
}

}  // namespace kavro::manifest
