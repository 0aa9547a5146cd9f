// The program's own page commands and the application permission table that names them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "manifest/permission_table.h"

namespace kavro::manifest {

inline constexpr std::string_view app_permission_table_name = "__app-acl__";

// Every command of the program's own that a page may call, in byte order. The dispatch handles all but the
// last three, which pass the gate and are then answered as not found.
inline constexpr std::array<std::string_view, 30> own_command_names = {
    "kavro_app_ready",
    "kavro_gate_open",
    "kavro_gate_show",
    "kavro_korvan_begin",
    "kavro_korvan_cancel",
    "kavro_korvan_chunk",
    "kavro_korvan_install",
    "kavro_korvan_installed",
    "kavro_korvan_launch",
    "kavro_open_app_window",
    "kavro_open_window",
    "kavro_rd_info",
    "kavro_rd_new_password",
    "kavro_rd_set_password",
    "kavro_rd_start",
    "kavro_signin_forget",
    "kavro_signin_forget_here",
    "kavro_signin_mint",
    "kavro_signin_share",
    "kavro_signin_state",
    "kavro_update_begin",
    "kavro_update_chunk",
    "kavro_update_install",
    "kavro_window_ctl",
    "tts_available",
    "tts_speak",
    "tts_stop",
    "zivo_devtools",
    "zivo_private_window",
    "zivo_set_options",
};

// The three names of the list that the dispatch does not handle.
inline constexpr std::array<std::string_view, 3> unhandled_own_command_names = {
    "zivo_devtools", "zivo_private_window", "zivo_set_options"};

// "allow-" / "deny-" followed by the command name with every "_" turned into "-".
std::string allow_permission_name(std::string_view command);
std::string deny_permission_name(std::string_view command);

// The permission that allows exactly `command`, and the one that denies exactly it.
Permission allow_permission(std::string_view command);
Permission deny_permission(std::string_view command);

// Enters a permission under its identifier.
void add_permission(PermissionTable& table, Permission permission);

// The application permission table: an allow and a deny permission for each own command, no default set and
// no named sets.
PermissionTable build_app_permission_table();

}  // namespace kavro::manifest
