/*
 * Holds the built-in commands as constant arrays, one per area, and turns them into permission
 * tables. The areas array ties the arrays together; the compile-time counts, builtin_areas and
 * build_core_tables all walk it. Each command's flag decides only whether its allow permission is
 * named in the area's default set. The umbrella table then names those default sets, and the
 * capability code follows these names back to commands, so the name formats built here must stay
 * in step with the code that splits them.
 */
#include "manifest/builtin_commands.h"

#include <array>
#include <utility>

#include "manifest/permissions.h"

namespace kavro::manifest {
namespace {

// Readable names for in_default_set. A withheld command still gets its allow and deny permissions
// in the area's table; it is only left out of the default set.
constexpr bool granted = true;
constexpr bool withheld = false;

// A command added to or removed from this array, or a flag changed, also changes the totals and
// the per-area counts asserted below, and the build stops until they agree.
constexpr BuiltinCommand app_commands[] = {
    {"name", granted},
    {"identifier", granted},
    {"version", granted},
    {"package_kind", granted},
    {"shell_version", granted},
    {"supports_multiple_windows", granted},
    {"register_listener", granted},
    {"remove_listener", granted},
    {"app_show", withheld},
    {"app_hide", withheld},
    {"default_window_icon", withheld},
    {"set_app_theme", withheld},
    {"set_dock_visibility", withheld},
    {"data_store_identifiers", withheld},
    {"remove_data_store", withheld},
};

// All four are in the default set, so the area's two asserted counts are equal.
constexpr BuiltinCommand event_commands[] = {
    {"listen", granted},
    {"unlisten", granted},
    {"emit", granted},
    {"emit_to", granted},
};

constexpr BuiltinCommand image_commands[] = {
    {"from_bytes", granted}, {"from_path", granted}, {"new", granted}, {"rgba", granted}, {"size", granted},
};

// Some names here, such as new and set_icon, also occur in other areas. They don't clash, because
// each area has its own table and the full name carries the area.
constexpr BuiltinCommand menu_commands[] = {
    {"new", granted},
    {"create_default", granted},
    {"append", granted},
    {"prepend", granted},
    {"insert", granted},
    {"remove", granted},
    {"remove_at", granted},
    {"items", granted},
    {"get", granted},
    {"text", granted},
    {"set_text", granted},
    {"set_icon", granted},
    {"set_accelerator", granted},
    {"is_checked", granted},
    {"set_checked", granted},
    {"is_enabled", granted},
    {"set_enabled", granted},
    {"popup", granted},
    {"set_as_app_menu", granted},
    {"set_as_window_menu", granted},
    {"set_as_windows_submenu", granted},
    {"set_as_help_submenu", granted},
};

constexpr BuiltinCommand path_commands[] = {
    {"basename", granted}, {"dirname", granted},   {"extname", granted}, {"is_absolute", granted},
    {"join", granted},     {"normalize", granted}, {"resolve", granted}, {"resolve_directory", granted},
};

constexpr BuiltinCommand resources_commands[] = {
    {"close", granted},
};

constexpr BuiltinCommand tray_commands[] = {
    {"new", granted},
    {"get_by_id", granted},
    {"remove_by_id", granted},
    {"remove_all", granted},
    {"set_icon", granted},
    {"set_icon_as_template", granted},
    {"set_temp_dir_path", granted},
    {"set_menu", granted},
    {"set_show_menu_on_left_click", granted},
    {"set_title", granted},
    {"set_tooltip", granted},
    {"set_visible", granted},
};

// The first four are in the default set; the other fourteen, which create, change or close
// webviews or clear their data, are not.
constexpr BuiltinCommand webview_commands[] = {
    {"get_all_webviews", granted},
    {"webview_position", granted},
    {"webview_size", granted},
    {"internal_toggle_devtools", granted},
    {"create_webview", withheld},
    {"create_webview_window", withheld},
    {"webview_close", withheld},
    {"webview_show", withheld},
    {"webview_hide", withheld},
    {"set_webview_focus", withheld},
    {"set_webview_position", withheld},
    {"set_webview_size", withheld},
    {"set_webview_zoom", withheld},
    {"reparent", withheld},
    {"print", withheld},
    {"set_webview_background_color", withheld},
    {"set_webview_auto_resize", withheld},
    {"clear_all_browsing_data", withheld},
};

constexpr BuiltinCommand window_commands[] = {
    // Reading a window's state, listing windows and monitors, and the maximise toggle of title bars.
    {"get_all_windows", granted},
    {"available_monitors", granted},
    {"current_monitor", granted},
    {"primary_monitor", granted},
    {"monitor_from_point", granted},
    {"cursor_position", granted},
    {"scale_factor", granted},
    {"inner_position", granted},
    {"outer_position", granted},
    {"inner_size", granted},
    {"outer_size", granted},
    {"inner_bounds", granted},
    {"outer_bounds", granted},
    {"title", granted},
    {"theme", granted},
    {"is_focused", granted},
    {"is_maximized", granted},
    {"is_minimized", granted},
    {"is_fullscreen", granted},
    {"is_visible", granted},
    {"is_decorated", granted},
    {"is_resizable", granted},
    {"is_enabled", granted},
    {"is_always_on_top", granted},
    {"is_maximizable", granted},
    {"is_minimizable", granted},
    {"is_closable", granted},
    {"internal_toggle_maximize", granted},
    // Everything that acts on a window or changes one of its settings.
    {"create", withheld},
    {"close", withheld},
    {"destroy", withheld},
    {"show", withheld},
    {"hide", withheld},
    {"set_focus", withheld},
    {"set_focusable", withheld},
    {"center", withheld},
    {"set_position", withheld},
    {"set_size", withheld},
    {"set_min_size", withheld},
    {"set_max_size", withheld},
    {"set_size_constraints", withheld},
    {"set_resizable", withheld},
    {"maximize", withheld},
    {"unmaximize", withheld},
    {"minimize", withheld},
    {"unminimize", withheld},
    {"restore", withheld},
    {"set_fullscreen", withheld},
    {"set_simple_fullscreen", withheld},
    {"set_decorations", withheld},
    {"set_shadow", withheld},
    {"set_effects", withheld},
    {"set_icon", withheld},
    {"set_title", withheld},
    {"set_title_bar_style", withheld},
    {"set_theme", withheld},
    {"set_background_color", withheld},
    {"set_cursor_grab", withheld},
    {"set_cursor_visible", withheld},
    {"set_cursor_icon", withheld},
    {"set_cursor_position", withheld},
    {"set_ignore_cursor_events", withheld},
    {"set_skip_taskbar", withheld},
    {"set_badge_count", withheld},
    {"set_badge_label", withheld},
    {"set_progress_bar", withheld},
    {"set_overlay_icon", withheld},
    {"set_content_protected", withheld},
    {"set_always_on_top", withheld},
    {"set_always_on_bottom", withheld},
    {"set_visible_on_all_workspaces", withheld},
    {"set_enabled", withheld},
    {"set_maximizable", withheld},
    {"set_minimizable", withheld},
    {"set_closable", withheld},
    {"start_dragging", withheld},
    {"start_resize_dragging", withheld},
    {"request_user_attention", withheld},
};

// Each entry's spans point at the constant arrays above. The area name becomes part of both the
// table name and the full command name, so renaming an area changes what pages must call.
constexpr BuiltinArea areas[] = {
    {"app", app_commands},   {"event", event_commands},     {"image", image_commands},
    {"menu", menu_commands}, {"path", path_commands},       {"resources", resources_commands},
    {"tray", tray_commands}, {"webview", webview_commands}, {"window", window_commands},
};

// With default_only false every command counts; with true only those in the default set. For
// app_commands that gives 15 and 8.
constexpr std::size_t count_commands(std::span<const BuiltinCommand> commands, bool default_only) {
    std::size_t n = 0;
    for (const auto& command : commands) n += (!default_only || command.in_default_set) ? 1 : 0;
    return n;
}

// Sums over the areas array, so a command array that is not listed there adds nothing to the
// totals.
constexpr std::size_t count_all(bool default_only) {
    std::size_t n = 0;
    for (const auto& area : areas) n += count_commands(area.commands, default_only);
    return n;
}

// The totals are the sums of the per-area counts: 15+4+5+22+8+1+12+18+78 is 163 commands, and
// 8+4+5+22+8+1+12+4+28 is 92 in the default sets. Checking both flags here makes an accidental
// grant fail the build.
static_assert(count_all(false) == 163);
static_assert(count_all(true) == 92);
static_assert(count_commands(app_commands, true) == 8 && std::size(app_commands) == 15);
static_assert(count_commands(event_commands, true) == 4 && std::size(event_commands) == 4);
static_assert(count_commands(image_commands, true) == 5 && std::size(image_commands) == 5);
static_assert(count_commands(menu_commands, true) == 22 && std::size(menu_commands) == 22);
static_assert(count_commands(path_commands, true) == 8 && std::size(path_commands) == 8);
static_assert(count_commands(resources_commands, true) == 1 && std::size(resources_commands) == 1);
static_assert(count_commands(tray_commands, true) == 12 && std::size(tray_commands) == 12);
static_assert(count_commands(webview_commands, true) == 4 && std::size(webview_commands) == 18);
static_assert(count_commands(window_commands, true) == 28 && std::size(window_commands) == 78);

// Serves both as the name of each default set and as the last part of the umbrella's members.
constexpr std::string_view default_set_name = "default";

}  // namespace

// The span refers to constant static storage, so it stays valid for the whole run.
std::span<const BuiltinArea> builtin_areas() {
    return areas;
}

// For window and inner_size this gives "plugin:window|inner_size". Neither part is checked or
// escaped.
std::string builtin_command_full_name(std::string_view area, std::string_view command) {
    std::string name = "plugin:";
    name += area;
    name += '|';
    name += command;
    return name;
}

// For window this gives "core:window". The capability code recovers the area by dropping the core
// name and one colon, so the separator must stay a single character.
std::string area_table_name(std::string_view area) {
    std::string name(core_table_name);
    name += ':';
    name += area;
    return name;
}

// Each pass builds one area's table together with its default set, and adds one member to the
// umbrella's set. The umbrella table goes in last, once all its members are known.
TableOfTables build_core_tables() {
    TableOfTables tables;
    PermissionSet umbrella_default{std::string(default_set_name), {}};
    for (const BuiltinArea& area : areas) {
        PermissionTable table;
        PermissionSet area_default{std::string(default_set_name), {}};
        for (const BuiltinCommand& command : area.commands) {
            // The set stores permission names, not commands. They must equal the names the
            // permissions are stored under, because a name that is not found later is skipped
            // without an error and its command gets no grant.
            if (command.in_default_set)
                area_default.permissions.push_back(allow_permission_name(command.name));
            // Both permissions are added whatever the flag says, so a withheld command can still
            // be named by its permission.
            add_permission(table, allow_permission(command.name));
            add_permission(table, deny_permission(command.name));
        }
        table.default_set = std::move(area_default);
        const std::string table_name = area_table_name(area.name);
        // For window the member is "core:window:default": the table name, a colon and the set
        // name. The reader splits it at the last colon, since the table name contains one itself.
        umbrella_default.permissions.push_back(table_name + ":" + std::string(default_set_name));
        tables.emplace(table_name, std::move(table));
    }
    // The umbrella has a default set but no permissions of its own; its members lead to the area
    // tables.
    PermissionTable umbrella;
    umbrella.default_set = std::move(umbrella_default);
    tables.emplace(std::string(core_table_name), std::move(umbrella));
    return tables;
}

}  // namespace kavro::manifest
