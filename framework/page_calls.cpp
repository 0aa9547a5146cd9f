// The WebKit transport of page calls: one script message handler with reply per webview. The gate decides
// (framework/gate.h); this file reads the message, answers through WebKit's reply and runs the built-in
// event commands.
#include <jsc/jsc.h>

#include "framework/builtins/builtins.h"
#include "framework/detail/core.h"
#include "framework/events.h"
#include "framework/gate.h"
#include "framework/json_text.h"
#include "framework/uri_scheme.h"

namespace kavro::framework::detail {

namespace {

constexpr const char* message_handler_name = "kavro";

// Answers the page on the event-loop thread with the envelope as one JSON text, which the page API parses.
// JSC values are made in the context of the incoming message.
void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const CommandResult& result) {
    nlohmann::json envelope = result ? nlohmann::json{{"ok", true}, {"value", *result}}
                                     : nlohmann::json{{"ok", false}, {"error", result.error()}};
    std::string text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// A responder that answers through WebKit's reply, carried to the event-loop thread when answered elsewhere.
Responder make_responder(const std::shared_ptr<LoopDispatcher>& loop, WebKitScriptMessageReply* reply,
                         JSCContext* context) {
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    return Responder([loop, reply, context](CommandResult result) {
        auto answer = [reply, context, result = std::move(result)] {
            send_reply(reply, context, result);
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        };
        // When the loop is gone the page is gone with it; the reply is left behind.
        loop->invoke(std::move(answer));
    });
}

std::optional<std::string> string_member(const nlohmann::json& object, const char* name) {
    auto member = object.find(name);
    if (member == object.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

// The page API sends raw bytes as an array of numbers with "raw" set.
Result<Payload> read_payload(nlohmann::json& message) {
    auto member = message.find("payload");
    if (member == message.end()) return Payload(nlohmann::json(nullptr));
    nlohmann::json payload = std::move(*member);
    auto raw = message.find("raw");
    if (raw == message.end() || *raw != true) return Payload(std::move(payload));
    BytesPayload bytes;
    if (payload.is_array()) {
        bytes.reserve(payload.size());
        for (const auto& element : payload) {
            if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) {
                return std::unexpected(std::string("the call's raw payload is not bytes"));
            }
            bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
        }
    }
    return Payload(std::move(bytes));
}

// A message is one JSON text; anything else (a frame posting some other value) has no call in it.
std::optional<nlohmann::json> read_message(JSCValue* value) {
    if (!jsc_value_is_string(value)) return std::nullopt;
    char* chars = jsc_value_to_string(value);
    auto parsed = read_json_text(chars);
    g_free(chars);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

void handle_call(AppCore& app, WindowCore& window, JSCValue* value, Responder responder) {
    auto message = read_message(value);
    if (!message) {
        responder.reject(not_allowed_text(""));
        return;
    }
    std::string command = string_member(*message, "cmd").value_or("");
    auto key = string_member(*message, "key");
    CallAtGate at_gate{command, key ? std::optional<std::string_view>(*key) : std::nullopt, window.label,
                       nullptr};
    if (window.webview != nullptr) {
        std::lock_guard lock(window.address_mutex);
        at_gate.address = window.parsed_address;
    }
    auto caller = admit_call(app.context, app.call_key, at_gate);
    if (!caller) {
        responder.reject(std::move(caller.error()));
        return;
    }
    auto payload = read_payload(*message);
    if (!payload) {
        responder.reject(payload.error());
        return;
    }
    if (is_event_command(command)) {
        responder.answer(run_event_command(app, window, command, *payload));
        return;
    }
    PageCall call{std::move(command),
                  std::move(*payload),
                  Window(window.shared_from_this()),
                  std::move(*caller),
                  AppHandle(app.shared_from_this()),
                  std::move(responder)};
    if (builtins::run_builtin(call)) return;
    hand_to_program(app.handler, call);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto& window = *static_cast<WindowCore*>(data);
    auto app = window.app.lock();
    if (!app) return FALSE;
    handle_call(*app, window, message, make_responder(app->loop, reply, jsc_value_get_context(message)));
    return TRUE;
}

}  // namespace

void connect_page_calls(WindowCore& window, WebKitUserContentManager* content) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, message_handler_name,
                                                                           nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + message_handler_name;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), &window);
}

}  // namespace kavro::framework::detail
