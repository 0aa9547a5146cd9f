// The two decoders a chunk's data may meet: wherever the engine's decoder, where the data arrives, takes a
// text, the download commands' decoder takes the same text too and gives the same bytes.
#include <jsc/jsc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/base64_in_context.h"
#include "src/downloads/base64.h"

// The engine keeps a few allocations of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjavascriptcoregtk";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static JSCContext* const context = jsc_context_new();
    GBytes* input = g_bytes_new(data, size);
    JSCValue* text = jsc_value_new_string_from_bytes(context, input);
    g_bytes_unref(input);
    // The decoder reads the text as the page's UTF-8 gives it.
    GBytes* utf8 = jsc_value_to_string_as_bytes(text);
    gsize utf8_size = 0;
    const std::string_view written(static_cast<const char*>(g_bytes_get_data(utf8, &utf8_size)), utf8_size);
    JSCValue* decoded = kavro::framework::decode_base64_in_context(context, text);
    if (decoded != nullptr) {
        const auto expected = kavro::downloads::decode_base64(written);
        gsize length = 0;
        const auto* bytes = static_cast<const char*>(jsc_value_typed_array_get_data(decoded, &length));
        if (!expected || *expected != std::string_view(bytes, length)) std::abort();
        g_object_unref(decoded);
    }
    g_bytes_unref(utf8);
    g_object_unref(text);
    return 0;
}
