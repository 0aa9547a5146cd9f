/*
 * Turns text such as "Ctrl+Shift+S" into a GDK modifier mask and key value. Modifiers are stripped
 * from the front one by one, and what remains is the key; one unknown part refuses the whole text.
 */
#include "framework/builtins/accelerators.h"

#include <string>

#include "platform/text.h"

namespace kavro::framework::builtins {

namespace {

std::optional<GdkModifierType> modifier_of(std::string_view name) {
    const std::string lower = platform::ascii_lowercase(name);
    if (lower == "ctrl" || lower == "control" || lower == "cmdorctrl" || lower == "commandorcontrol") {
        return GDK_CONTROL_MASK;
    }
    if (lower == "shift") return GDK_SHIFT_MASK;
    if (lower == "alt" || lower == "option") return GDK_MOD1_MASK;
    if (lower == "super" || lower == "meta") return GDK_SUPER_MASK;
    return std::nullopt;
}

std::optional<guint> key_of(std::string_view name) {
    std::size_t pos = 0;
    auto first = platform::next_code_point(name, pos);
    // True only when one character fills the name: "é" counts despite its two bytes, while "F5"
    // goes on to the lookup by name.
    if (first && pos == name.size()) {
        // One character: its lower-case key, as GTK's own accelerators name letters.
        if (*first < 0x20 || *first == 0x7f) return std::nullopt;
        return gdk_unicode_to_keyval(g_unichar_tolower(*first));
    }
    const std::string owned(name);
    guint key = gdk_keyval_from_name(owned.c_str());
    if (key == GDK_KEY_VoidSymbol || key == 0) return std::nullopt;
    return key;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
    if (text.empty() || text.size() > 64 || text.find('\0') != std::string_view::npos) return std::nullopt;
    Accelerator accel;
    for (;;) {
        // Searching from index 1 lets '+' itself be the key: "Ctrl++" loses "Ctrl+" and leaves
        // "+".
        const std::size_t plus = text.find('+', 1);
        if (plus == std::string_view::npos) break;
        auto modifier = modifier_of(text.substr(0, plus));
        if (!modifier) return std::nullopt;
        // Repeated modifiers merge, so "Ctrl+Ctrl+A" equals "Ctrl+A".
        accel.modifiers = static_cast<GdkModifierType>(accel.modifiers | *modifier);
        text.remove_prefix(plus + 1);
    }
    auto key = key_of(text);
    if (!key) return std::nullopt;
    accel.key = *key;
    return accel;
}

}  // namespace kavro::framework::builtins
