// plugin:tray|...
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/resources.h"

namespace kavro::framework::builtins {

struct TrayIcon {};

void release_tray(TrayIcon&) {}

std::span<const BuiltinEntry> tray_builtins() {
    return {};
}

}  // namespace kavro::framework::builtins
