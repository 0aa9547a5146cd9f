// plugin:resources|close.
#include "framework/arguments.h"
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/resources.h"

namespace kavro::framework::builtins {

namespace {

CommandResult close(const PageCall& call) {
    auto rid = args::count(call, "rid");
    if (!rid) return std::unexpected(rid.error());
    // Only the calling webview's own table is searched, so another webview's rid fails just like
    // one already closed or never given.
    if (!close_resource(call, *rid))
        return std::unexpected("resource " + std::to_string(*rid) + " not found");
    return nlohmann::json(nullptr);
}

constexpr BuiltinEntry entries[] = {
    {"close", close},
};

}  // namespace

std::span<const BuiltinEntry> resources_builtins() {
    return entries;
}

}  // namespace kavro::framework::builtins
