// Menu accelerators written as modifiers and a key joined by "+": "Ctrl+Shift+Q", "Alt+F4", "CmdOrCtrl+S".
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string_view>

namespace kavro::framework::builtins {

struct Accelerator {
    guint key = 0;
    GdkModifierType modifiers{};
};

// Modifiers (case aside): Ctrl, Control, CmdOrCtrl, CommandOrControl, Shift, Alt, Option, Super, Meta.
// The key: one character, or a GDK key name ("F1", "Delete", "Return"). None when the text is not that.
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace kavro::framework::builtins
