/*
 * Passes a page call's base64 string to a small JavaScript function in the same context and
 * accepts only a Uint8Array back.
 */
#include "framework/base64_in_context.h"

namespace kavro::framework {

namespace {

// Evaluated in the message's context, which belongs to this process: no page script runs there.
constexpr const char* decoder_source =
    "(function (text) {"
    "  if (text.indexOf('\\f') !== -1) return null;"
    "  try { return Uint8Array.fromBase64(text); } catch { return null; }"
    "})";

}  // namespace

JSCValue* decode_base64_in_context(JSCContext* context, JSCValue* text) {
    if (!jsc_value_is_string(text)) return nullptr;
    JSCValue* decoder = jsc_context_evaluate(context, decoder_source, -1);
    if (decoder == nullptr) return nullptr;
    JSCValue* bytes = nullptr;
    if (jsc_value_is_function(decoder)) {
        // An engine without Uint8Array.fromBase64 throws inside the function's try block, which
        // gives null as well.
        bytes = jsc_value_function_call(decoder, JSC_TYPE_VALUE, text, G_TYPE_NONE);
    }
    g_object_unref(decoder);
    jsc_context_clear_exception(context);
    if (bytes != nullptr && (!jsc_value_is_typed_array(bytes) ||
                             jsc_value_typed_array_get_type(bytes) != JSC_TYPED_ARRAY_UINT8)) {
        // JavaScript's null arrives as a real JSCValue, so its reference is released here before a
        // C null is returned.
        g_object_unref(bytes);
        bytes = nullptr;
    }
    return bytes;
}

}  // namespace kavro::framework
