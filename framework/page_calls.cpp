// The WebKit transport of page calls: one script message handler with reply per webview. The gate decides
// (framework/gate.h); this file reads the message, answers through WebKit's reply and runs the built-in
// event commands.
#include <jsc/jsc.h>

#include "framework/detail/core.h"
#include "framework/events.h"
#include "framework/gate.h"
#include "framework/uri_scheme.h"

namespace kavro::framework::detail {

namespace {

constexpr const char* kMessageHandler = "kavro";

// Answers the page on the event-loop thread. JSC values are made in the context of the incoming message.
void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const CommandResult& result) {
    nlohmann::json envelope = result ? nlohmann::json{{"ok", true}, {"value", *result}}
                                     : nlohmann::json{{"ok", false}, {"error", result.error()}};
    std::string text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_from_json(context, text.c_str());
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

std::optional<std::string> string_property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::optional<std::string> text;
    if (jsc_value_is_string(value)) {
        char* chars = jsc_value_to_string(value);
        text = chars;
        g_free(chars);
    }
    g_object_unref(value);
    return text;
}

// WebKit hands script messages over as plain values: typed arrays arrive as objects. So the page API sends
// raw bytes as an array of numbers with "raw" set.
Result<Payload> read_payload(JSCValue* message) {
    JSCValue* raw = jsc_value_object_get_property(message, "raw");
    bool is_raw = jsc_value_is_boolean(raw) && jsc_value_to_boolean(raw);
    g_object_unref(raw);
    JSCValue* value = jsc_value_object_get_property(message, "payload");
    char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    g_object_unref(value);
    if (text == nullptr) return Payload(nlohmann::json(nullptr));
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    if (parsed.is_discarded()) return std::unexpected(std::string("the call's arguments are not JSON"));
    if (!is_raw) return Payload(std::move(parsed));
    BytesPayload bytes;
    if (parsed.is_array()) {
        bytes.reserve(parsed.size());
        for (const auto& element : parsed) {
            if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) {
                return std::unexpected(std::string("the call's raw payload is not bytes"));
            }
            bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
        }
    }
    return Payload(std::move(bytes));
}

void handle_call(AppCore& app, WindowCore& window, JSCValue* message, Responder responder) {
    if (!jsc_value_is_object(message)) {
        responder.reject(not_allowed_text(""));
        return;
    }
    std::string command = string_property(message, "cmd").value_or("");
    auto key = string_property(message, "key");
    CallAtGate at_gate{command, key ? std::optional<std::string_view>(*key) : std::nullopt, window.label, nullptr};
    if (window.webview != nullptr) {
        std::lock_guard lock(window.address_mutex);
        at_gate.address = window.parsed_address;
    }
    auto caller = admit_call(app.context, app.call_key, at_gate);
    if (!caller) {
        responder.reject(std::move(caller.error()));
        return;
    }
    auto payload = read_payload(message);
    if (!payload) {
        responder.reject(payload.error());
        return;
    }
    if (is_event_command(command)) {
        responder.answer(run_event_command(app, window, command, *payload));
        return;
    }
    PageCall call{std::move(command),        std::move(*payload),        Window(window.shared_from_this()),
                  std::move(*caller),        AppHandle(app.shared_from_this()), std::move(responder)};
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
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), &window);
}

}  // namespace kavro::framework::detail
