#include "manifest/permissions.h"

#include <algorithm>
#include <utility>

namespace kavro::manifest {
namespace {

std::string dashed(std::string_view command) {
    std::string out(command);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

}  // namespace

std::string allow_permission_name(std::string_view command) {
    return "allow-" + dashed(command);
}

std::string deny_permission_name(std::string_view command) {
    return "deny-" + dashed(command);
}

Permission allow_permission(std::string_view command) {
    Permission permission;
    permission.identifier = allow_permission_name(command);
    permission.allowed_commands.emplace_back(command);
    return permission;
}

Permission deny_permission(std::string_view command) {
    Permission permission;
    permission.identifier = deny_permission_name(command);
    permission.denied_commands.emplace_back(command);
    return permission;
}

void add_permission(PermissionTable& table, Permission permission) {
    std::string key = permission.identifier;
    table.permissions.emplace(std::move(key), std::move(permission));
}

PermissionTable build_app_permission_table() {
    PermissionTable table;
    // All allow permissions first, then all deny permissions; byte order of the names keeps them so.
    for (std::string_view command : own_command_names) add_permission(table, allow_permission(command));
    for (std::string_view command : own_command_names) add_permission(table, deny_permission(command));
    return table;
}

}  // namespace kavro::manifest
