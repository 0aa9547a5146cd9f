// Permission tables: named permissions that allow or deny page commands, and named sets of them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavro::manifest {

// Every optional field is absent in each permission of ours: no description, no scope values, and no
// platform restriction (the permission holds on every platform).
struct Permission {
    std::string identifier;  // equal to its key in the table
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::string> description;
    std::optional<std::vector<std::string>> allowed_scope_values;  // JSON texts
    std::optional<std::vector<std::string>> denied_scope_values;   // JSON texts
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::uint32_t> format_version;
};

struct PermissionSet {
    std::string identifier;
    std::vector<std::string> permissions;  // names of permissions, or of sets in other tables
};

struct PermissionTable {
    std::optional<PermissionSet> default_set;
    std::map<std::string, Permission> permissions;  // ordered by byte order of the name
    std::map<std::string, PermissionSet> named_sets;
    std::optional<std::string> scope_schema;  // JSON text; none of our tables has one
};

// The permission tables by name, ordered by name.
using TableOfTables = std::map<std::string, PermissionTable>;

}  // namespace kavro::manifest
