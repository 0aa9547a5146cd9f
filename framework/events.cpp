// Events to pages, and the built-in event commands that pages listen with.
#include "framework/events.h"

#include "framework/detail/core.h"

namespace kavro::framework {

namespace detail {

// The payload goes into the script as it stands, so `payload_text` must already be JSON text;
// emit_on_loop gets it by dumping a value. A window without a webview, or without listeners for
// the event, is skipped before any script is built.
void deliver_event(WindowCore& window, std::string_view event, std::string_view payload_text) {
    if (window.webview == nullptr) return;
    auto found = window.listeners.find(event);
    if (found == window.listeners.end() || found->second.empty()) return;
    // Dumping with ASCII output escapes every other character, and the replace handler turns
    // invalid UTF-8 into U+FFFD where the default handler would throw.
    const auto as_json = [](const nlohmann::json& value) {
        return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    };
    // For the event "saved" with payload {"n":1} and the one listener 4, the argument reads
    // {"event":"saved","payload":{"n":1},"handlers":[4]}.
    std::string script = "window.__KAVRO_SHELL_INTERNALS__.dispatchEvent({\"event\":" + as_json(event) +
                         ",\"payload\":" + std::string(payload_text) +
                         ",\"handlers\":" + as_json(found->second) + "});";
    // No callback is given, so neither the script's result nor an exception it throws comes back
    // here.
    webkit_web_view_evaluate_javascript(window.webview, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void emit_text_on_loop(AppCore& app, std::optional<std::string_view> target, std::string_view event,
                       std::string_view payload_text) {
    // The matching windows are collected under the lock and served after it is released, so
    // windows_mutex is not held while WebKit is called. The shared pointers keep each window alive
    // even if the map changes meanwhile.
    std::vector<std::shared_ptr<WindowCore>> windows;
    {
        std::lock_guard lock(app.windows_mutex);
        for (auto& [label, window] : app.windows) {
            if (!target || label == *target) windows.push_back(window);
        }
    }
    // A target that matches no label leaves this list empty: the event is dropped and the sender
    // gets no error.
    for (auto& window : windows) deliver_event(*window, event, payload_text);
}

void emit_on_loop(AppCore& app, std::optional<std::string_view> target, std::string_view event,
                  const nlohmann::json& payload) {
    emit_text_on_loop(app, target, event,
                      payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
}

}  // namespace detail

bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '/' || c == ':' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

namespace {

using nlohmann::json;

// A payload that is not an object yields end() and so fails like a missing member. The string test
// must come before get, which throws on another type.
Result<std::string> event_name(const json& payload) {
    auto found = payload.is_object() ? payload.find("event") : payload.end();
    if (found == payload.end() || !found->is_string() || !is_valid_event_name(found->get<std::string>())) {
        return std::unexpected(std::string(invalid_event_name_text));
    }
    return found->get<std::string>();
}

Result<std::uint64_t> listener_id(const json& payload, const char* key) {
    auto found = payload.find(key);
    // nlohmann's parser stores non-negative integers as unsigned, so 7 passes while -1, 1.5 and
    // "7" are refused.
    if (found == payload.end() || !found->is_number_unsigned()) {
        return std::unexpected(std::string("invalid listener id"));
    }
    return found->get<std::uint64_t>();
}

json payload_of(const json& payload) {
    auto found = payload.find("payload");
    return found == payload.end() ? json(nullptr) : *found;
}

// The last branch takes whatever is not listen, unlisten or emit as emit_to, so callers must check
// is_event_command first. The event name is validated before any branch acts.
CommandResult run_with_arguments(detail::AppCore& app, detail::WindowCore& caller, std::string_view command,
                                 const json& payload) {
    auto event = event_name(payload);
    if (!event) return std::unexpected(event.error());
    if (command == event_listen) {
        auto id = listener_id(payload, "handler");
        if (!id) return std::unexpected(id.error());
        caller.listeners[*event].insert(*id);
        // The page gets its own handler id back and passes it as eventId to unlisten.
        return json(*id);
    }
    if (command == event_unlisten) {
        auto id = listener_id(payload, "eventId");
        if (!id) return std::unexpected(id.error());
        auto found = caller.listeners.find(*event);
        // Only the caller's own listeners are touched, and an unknown event or id still succeeds.
        // The entry may stay behind empty, which deliver_event checks for.
        if (found != caller.listeners.end()) found->second.erase(*id);
        return json(nullptr);
    }
    if (command == event_emit) {
        detail::emit_on_loop(app, std::nullopt, *event, payload_of(payload));
        return json(nullptr);
    }
    // emit_to: the target is a window label, given as text or as {"label": ...}.
    auto target = payload.find("target");
    std::string label;
    if (target != payload.end() && target->is_string()) {
        label = target->get<std::string>();
    } else if (target != payload.end() && target->is_object() && target->contains("label") &&
               (*target)["label"].is_string()) {
        // The target is const, and operator[] on a const object requires the key to exist; the
        // contains test above ensures that.
        label = (*target)["label"].get<std::string>();
    } else {
        return std::unexpected(std::string("invalid event target"));
    }
    detail::emit_on_loop(app, std::string_view(label), *event, payload_of(payload));
    return json(nullptr);
}

}  // namespace

bool is_event_command(std::string_view command) {
    return command == event_listen || command == event_unlisten || command == event_emit ||
           command == event_emit_to;
}

CommandResult run_event_command(detail::AppCore& app, detail::WindowCore& caller, std::string_view command,
                                const Payload& payload) {
    // get_if gives null when the page sent raw bytes, which carry no named arguments.
    const auto* value = std::get_if<nlohmann::json>(&payload);
    if (value == nullptr || !value->is_object()) {
        return std::unexpected(std::string("the event commands take an object of arguments"));
    }
    return run_with_arguments(app, caller, command, *value);
}

}  // namespace kavro::framework
