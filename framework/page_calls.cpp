// The WebKit transport of page calls: one script message handler with reply per webview. The gate decides
// (framework/gate.h); this file reads the message, answers through WebKit's reply and runs the built-in
// event commands.
#include <jsc/jsc.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/base64_in_context.h"
#include "framework/builtins/builtins.h"
#include "framework/call_key.h"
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

// The page API's own base64 (standard alphabet, padded), decoded straight into the payload.
BytesPayload bytes_of_base64(const std::string& text) {
    BytesPayload bytes(text.size() / 4 * 3 + 3);
    gint state = 0;
    guint saved = 0;
    bytes.resize(g_base64_decode_step(text.data(), text.size(), bytes.data(), &state, &saved));
    return bytes;
}

// The page API sends raw bytes as base64 text with "raw" set.
Result<Payload> read_payload(nlohmann::json& message) {
    auto member = message.find("payload");
    if (member == message.end()) return Payload(nlohmann::json(nullptr));
    nlohmann::json payload = std::move(*member);
    auto raw = message.find("raw");
    if (raw == message.end() || *raw != true) return Payload(std::move(payload));
    if (!payload.is_string()) return std::unexpected(std::string("the call's raw payload is not bytes"));
    return Payload(bytes_of_base64(payload.get_ref<const std::string&>()));
}

// The longest text taken, in UTF-16 code units as the page counts them: 64 Mi units, 64 MiB of base64 text
// as the page's engine holds it. The install bridge's batches are about 2.8 M units and a 16 MiB byte payload
// about 22.4 M; a self-update page picks its own chunk size, and 48 MiB of installer in one chunk leaves it
// far more room than any sensible size needs.
constexpr double max_call_text_length = 64.0 * 1024 * 1024;

// How much of a refused text is read to name its command in the refusal.
constexpr int refusal_head_length = 512;

// The length of a JavaScript text or array, read without converting it.
double js_length(JSCValue* value) {
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const double units = jsc_value_is_number(length) ? jsc_value_to_double(length) : -1;
    g_object_unref(length);
    return units;
}

// The text's first `units` code units, as UTF-8.
std::string js_text_head(JSCValue* text, int units) {
    JSCValue* head =
        jsc_value_object_invoke_method(text, "slice", G_TYPE_INT, 0, G_TYPE_INT, units, G_TYPE_NONE);
    std::string out;
    if (head != nullptr && jsc_value_is_string(head)) {
        GBytes* bytes = jsc_value_to_string_as_bytes(head);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        out.assign(data, size);
        g_bytes_unref(bytes);
    }
    if (head != nullptr) g_object_unref(head);
    return out;
}

// The command a refused text names near its start, for the refusal's text; empty when it names none there.
std::string command_in_head(std::string_view head) {
    constexpr std::string_view member = "\"cmd\":";
    auto at = head.find(member);
    if (at == std::string_view::npos) return "";
    const std::size_t open = at + member.size();
    if (open >= head.size() || head[open] != '"') return "";
    for (std::size_t i = open + 1; i < head.size(); ++i) {
        if (head[i] == '\\') {
            ++i;
        } else if (head[i] == '"') {
            auto name = read_json_text(head.substr(open, i + 1 - open));
            return name && name->is_string() ? name->get<std::string>() : "";
        }
    }
    return "";
}

// A posted text as UTF-8, owned by GLib.
struct PostedText {
    std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes{nullptr, g_bytes_unref};
    std::string_view view() const {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        return {data, size};
    }
};

struct ValueUnref {
    void operator()(JSCValue* value) const { g_object_unref(value); }
};
using ValueRef = std::unique_ptr<JSCValue, ValueUnref>;

// A call as the page API posts it: its text, and the large string members of its arguments, which travel
// beside the text as JavaScript strings, in the order the text's "bulk" list names them.
struct PostedCall {
    PostedText text;
    std::vector<ValueRef> bulk;
};

// The page API moves only texts of 64 Ki units or more out of a call's text, so a call within the cap has
// at most this many of them.
constexpr double max_bulk_members = max_call_text_length / 65536;

// The message, when it is a call of the page API: a text within the size cap that begins with the page API's
// prefix carrying this launch's key, alone or first of an array of texts. Only then is the text converted and
// read at all, so what any other frame posts costs nothing here, whatever its size. Otherwise the refusal.
Result<PostedCall> posted_call(std::string_view call_key, JSCValue* value) {
    const bool with_bulk = jsc_value_is_array(value);
    ValueRef first(with_bulk ? jsc_value_object_get_property_at_index(value, 0) : g_object_ref(value));
    if (!jsc_value_is_string(first.get())) return std::unexpected(not_allowed_text(""));
    const std::string head = js_text_head(first.get(), refusal_head_length);
    if (!has_call_prefix(call_key, head)) return std::unexpected(not_allowed_text(command_in_head(head)));
    auto refused = [&head] { return std::unexpected(not_allowed_text(command_in_head(head))); };
    double length = js_length(first.get());
    PostedCall call;
    if (with_bulk) {
        const double count = js_length(value);
        if (!(count >= 1 && count <= 1 + max_bulk_members)) return refused();
        for (unsigned i = 1; i < static_cast<unsigned>(count); ++i) {
            ValueRef member(jsc_value_object_get_property_at_index(value, i));
            if (!jsc_value_is_string(member.get())) return refused();
            length += js_length(member.get());
            call.bulk.push_back(std::move(member));
        }
    }
    if (!(length <= max_call_text_length)) return refused();
    call.text.bytes.reset(jsc_value_to_string_as_bytes(first.get()));
    return call;
}

// A large member's value, exactly as it would have been read from the page's JSON text of it.
std::optional<nlohmann::json> bulk_member_value(JSCContext* context, JSCValue* text) {
    ValueRef json_object(jsc_context_get_value(context, "JSON"));
    ValueRef written(
        jsc_value_object_invoke_method(json_object.get(), "stringify", JSC_TYPE_VALUE, text, G_TYPE_NONE));
    jsc_context_clear_exception(context);
    if (written == nullptr || !jsc_value_is_string(written.get())) return std::nullopt;
    PostedText member_text;
    member_text.bytes.reset(jsc_value_to_string_as_bytes(written.get()));
    return read_json_text(member_text.view());
}

// The bytes of a decoded member live in their Uint8Array, which is let go on the event-loop thread wherever
// the call ends.
DecodedBase64 decoded_member(const std::shared_ptr<LoopDispatcher>& loop, std::string member,
                             JSCValue* array) {
    gsize length = 0;
    const auto* data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(array, &length));
    std::shared_ptr<const void> keeper(array, [loop](const void* held) {
        auto* value = static_cast<JSCValue*>(const_cast<void*>(held));
        if (loop->on_loop_thread()) {
            g_object_unref(value);
            return;
        }
        // Once the loop is gone the process is ending, and the array is left behind with it.
        loop->invoke([value] { g_object_unref(value); });
    });
    return DecodedBase64{std::move(member), {data, length}, std::move(keeper)};
}

// Puts the large members back into the arguments, or decodes the command's base64 member. Any malformed form
// is one this page API never posts.
Status take_bulk_members(AppCore& app, JSCContext* context, const nlohmann::json& message, PostedCall& posted,
                         PageCall& call) {
    auto names = message.find("bulk");
    if (names == message.end()) {
        if (posted.bulk.empty()) return {};
        return std::unexpected(not_allowed_text(call.command));
    }
    auto* payload = std::get_if<nlohmann::json>(&call.payload);
    if (!names->is_array() || names->size() != posted.bulk.size() || payload == nullptr ||
        !payload->is_object()) {
        return std::unexpected(not_allowed_text(call.command));
    }
    const std::string_view base64_member = app.base64_members ? app.base64_members(call.command) : "";
    for (std::size_t i = 0; i < posted.bulk.size(); ++i) {
        const nlohmann::json& name = (*names)[i];
        if (!name.is_string()) return std::unexpected(not_allowed_text(call.command));
        const std::string& member = name.get_ref<const std::string&>();
        if (!base64_member.empty() && member == base64_member && !call.decoded_base64) {
            if (JSCValue* bytes = decode_base64_in_context(context, posted.bulk[i].get())) {
                payload->erase(member);
                call.decoded_base64 = decoded_member(app.loop, member, bytes);
                continue;
            }
        }
        auto value = bulk_member_value(context, posted.bulk[i].get());
        if (!value) return std::unexpected(not_allowed_text(call.command));
        (*payload)[member] = std::move(*value);
        if (call.decoded_base64 && call.decoded_base64->member == member) call.decoded_base64.reset();
    }
    return {};
}

void handle_call(AppCore& app, WindowCore& window, JSCValue* value, Responder responder) {
    auto posted = posted_call(app.call_key, value);
    if (!posted) {
        responder.reject(std::move(posted.error()));
        return;
    }
    auto message = read_json_text(posted->text.view());
    if (!message || !message->is_object()) {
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
    PageCall call{std::move(command),
                  std::move(*payload),
                  Window(window.shared_from_this()),
                  std::move(*caller),
                  AppHandle(app.shared_from_this()),
                  std::move(responder)};
    if (auto taken = take_bulk_members(app, jsc_value_get_context(value), *message, *posted, call); !taken) {
        call.responder.reject(std::move(taken.error()));
        return;
    }
    if (is_event_command(call.command)) {
        call.responder.answer(run_event_command(app, window, call.command, call.payload));
        return;
    }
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
