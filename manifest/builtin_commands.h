// The shell's built-in page commands by area, and the standard permission tables that describe them.
// A page calls a built-in command by its full name, "plugin:<area>|<command>".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "manifest/permission_table.h"

namespace kavro::manifest {

struct BuiltinCommand {
    std::string_view name;  // within its area, e.g. "inner_size"
    bool in_default_set;    // granted to pages through the area's default set
};

struct BuiltinArea {
    std::string_view name;  // e.g. "window"
    std::span<const BuiltinCommand> commands;
};

// The nine areas app, event, image, menu, path, resources, tray, webview and window (163 commands).
std::span<const BuiltinArea> builtin_areas();

// "plugin:" + area + "|" + command.
std::string builtin_command_full_name(std::string_view area, std::string_view command);

// The name of an area's permission table ("core:" + area) and of the umbrella table, "core".
inline constexpr std::string_view core_table_name = "core";
std::string area_table_name(std::string_view area);

// The ten standard tables: the umbrella "core" table, whose default set names the nine area default sets,
// and one table per area with an allow and a deny permission for each of its commands and a default set.
TableOfTables build_core_tables();

}  // namespace kavro::manifest
