// plugin:menu|...
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/resources.h"

namespace kavro::framework::builtins {

struct MenuNode {};

void release_menu(MenuNode&) {}

std::span<const BuiltinEntry> menu_builtins() {
    return {};
}

}  // namespace kavro::framework::builtins
