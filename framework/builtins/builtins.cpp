#include "framework/builtins/builtins.h"

#include <array>

#include "framework/builtins/builtin_table.h"
#include "manifest/builtin_commands.h"

namespace kavro::framework::builtins {

namespace {

constexpr std::string_view prefix = "plugin:";

std::array<BuiltinAreaTable, 8> area_tables() {
    return {{{"app", app_builtins()},
             {"image", image_builtins()},
             {"menu", menu_builtins()},
             {"path", path_builtins()},
             {"resources", resources_builtins()},
             {"tray", tray_builtins()},
             {"webview", webview_builtins()},
             {"window", window_builtins()}}};
}

const BuiltinEntry* find_builtin(std::string_view command) {
    if (!command.starts_with(prefix)) return nullptr;
    command.remove_prefix(prefix.size());
    auto bar = command.find('|');
    if (bar == std::string_view::npos) return nullptr;
    const std::string_view area = command.substr(0, bar);
    const std::string_view name = command.substr(bar + 1);
    for (const auto& table : area_tables()) {
        if (table.area != area) continue;
        for (const auto& entry : table.entries) {
            if (entry.name == name) return &entry;
        }
    }
    return nullptr;
}

}  // namespace

bool run_builtin(PageCall& call) {
    const BuiltinEntry* entry = find_builtin(call.command);
    if (entry == nullptr) return false;
    call.responder.answer(entry->run(call));
    return true;
}

std::vector<std::string> builtin_names() {
    std::vector<std::string> names;
    for (const auto& table : area_tables()) {
        for (const auto& entry : table.entries) {
            names.push_back(manifest::builtin_command_full_name(table.area, entry.name));
        }
    }
    return names;
}

}  // namespace kavro::framework::builtins
