// The framework's built-in page commands, one table per area, in the shape of the program's feature tables:
// each entry names its command and the function that answers it.
#pragma once

#include <span>
#include <string_view>

#include "framework/page_call.h"
#include "framework/result.h"

namespace kavro::framework::builtins {

// Runs on the event-loop thread, where the call arrives, and answers before it returns.
using BuiltinRun = CommandResult (*)(const PageCall& call);

struct BuiltinEntry {
    std::string_view name;  // within its area: "inner_size" of "plugin:window|inner_size"
    BuiltinRun run;
};

struct BuiltinAreaTable {
    std::string_view area;
    std::span<const BuiltinEntry> entries;
};

std::span<const BuiltinEntry> app_builtins();
std::span<const BuiltinEntry> path_builtins();
std::span<const BuiltinEntry> window_builtins();
std::span<const BuiltinEntry> webview_builtins();
std::span<const BuiltinEntry> image_builtins();
std::span<const BuiltinEntry> menu_builtins();
std::span<const BuiltinEntry> tray_builtins();
std::span<const BuiltinEntry> resources_builtins();

}  // namespace kavro::framework::builtins
