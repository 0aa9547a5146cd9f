// Permission tables: named permissions that allow or deny page commands, and named sets of them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavro::manifest {

struct Permission {
    std::string identifier;  // equal to its key in the table
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::string> description;  // none of ours has one
    // No allowed or denied scope values and no platform restriction: our permissions hold everywhere.
};

struct PermissionSet {
    std::string identifier;
    std::vector<std::string> permissions;  // names of permissions, or of sets in other tables
};

struct PermissionTable {
    std::optional<PermissionSet> default_set;
    std::map<std::string, Permission> permissions;  // ordered by byte order of the name
    std::map<std::string, PermissionSet> named_sets;
    // No table-wide scope schema.
};

// The permission tables by name, ordered by name.
using TableOfTables = std::map<std::string, PermissionTable>;

}  // namespace kavro::manifest
