// The built-in event commands: pages listen for events by name; events reach the listeners of every webview.
#pragma once

#include <string_view>

#include "framework/page_call.h"
#include "framework/result.h"

namespace kavro::framework {

namespace detail {
struct AppCore;
struct WindowCore;
}  // namespace detail

inline constexpr std::string_view event_listen = "plugin:event|listen";
inline constexpr std::string_view event_unlisten = "plugin:event|unlisten";
inline constexpr std::string_view event_emit = "plugin:event|emit";
inline constexpr std::string_view event_emit_to = "plugin:event|emit_to";

// Letters, digits, '-', '/', ':' and '_', at least one.
bool is_valid_event_name(std::string_view name);
inline constexpr std::string_view invalid_event_name_text =
    "invalid event name: only letters, digits, '-', '/', ':' and '_' are allowed, and it is not empty";

bool is_event_command(std::string_view command);

// Runs one of the four event commands for a page of `caller`, on the event-loop thread.
CommandResult run_event_command(detail::AppCore& app, detail::WindowCore& caller, std::string_view command,
                                const Payload& payload);

}  // namespace kavro::framework
