// plugin:app|...: the application's identity from its context, and listeners of application events.
#include <cstdlib>

#include "framework/arguments.h"
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/resources.h"
#include "framework/events.h"
#include "manifest/application_context.h"

namespace kavro::framework::builtins {

namespace {

using nlohmann::json;

// The version of this shell framework, independent of the program's own.
constexpr std::string_view shell_version_text = "1.0.0";

CommandResult name(const PageCall& call) {
    return json(std::string(call.app.context().configuration.product_name));
}

CommandResult identifier(const PageCall& call) {
    return json(std::string(call.app.context().configuration.identifier));
}

CommandResult version(const PageCall& call) {
    return json(std::string(call.app.context().configuration.version));
}

// How the running program was packaged: an AppImage names its own file in APPIMAGE; anything else is not a
// package this shell knows.
CommandResult package_kind(const PageCall&) {
    const char* appimage = std::getenv("APPIMAGE");
    if (appimage != nullptr && *appimage != '\0') return json("AppImage");
    return json(nullptr);
}

CommandResult shell_version(const PageCall&) {
    return json(std::string(shell_version_text));
}

CommandResult supports_multiple_windows(const PageCall&) {
    return json(true);
}

CommandResult register_listener(const PageCall& call) {
    auto event = args::text(call, "event");
    if (!event) return std::unexpected(event.error());
    if (!is_valid_event_name(*event)) {
        return std::unexpected(std::string(invalid_event_name_text));
    }
    auto& page = page_resources(call);
    if (page.app_listeners.size() >= resources_per_page) {
        return std::unexpected(std::string("the page has too many listeners; remove some first"));
    }
    std::uint64_t id = next_id(call);
    page.app_listeners.emplace(id, std::move(*event));
    return json(id);
}

CommandResult remove_listener(const PageCall& call) {
    auto id = args::count(call, "id");
    if (!id) return std::unexpected(id.error());
    if (page_resources(call).app_listeners.erase(*id) == 0) {
        return std::unexpected("listener " + std::to_string(*id) + " not found");
    }
    return json(nullptr);
}

constexpr BuiltinEntry entries[] = {
    {"name", name},
    {"identifier", identifier},
    {"version", version},
    {"package_kind", package_kind},
    {"shell_version", shell_version},
    {"supports_multiple_windows", supports_multiple_windows},
    {"register_listener", register_listener},
    {"remove_listener", remove_listener},
};

}  // namespace

std::span<const BuiltinEntry> app_builtins() {
    return entries;
}

}  // namespace kavro::framework::builtins
