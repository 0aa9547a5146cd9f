#include "manifest/permissions.h"

#include <algorithm>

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

PermissionTable build_app_permission_table() {
    PermissionTable table;
    // All allow permissions first, then all deny permissions; byte order of the names keeps them so.
    for (std::string_view command : own_command_names) {
        const std::string name = allow_permission_name(command);
        table.permissions.emplace(name, Permission{name, {std::string(command)}, {}, std::nullopt});
    }
    for (std::string_view command : own_command_names) {
        const std::string name = deny_permission_name(command);
        table.permissions.emplace(name, Permission{name, {}, {std::string(command)}, std::nullopt});
    }
    return table;
}

}  // namespace kavro::manifest
