// Base64 text of a page call decoded by JavaScriptCore in the context the text arrived in, so that a large
// text never has to be converted to UTF-8 first.
#pragma once

#include <jsc/jsc.h>

namespace kavro::framework {

// The bytes of `text`, a JavaScript string of `context`, as a new Uint8Array of that context (the caller owns
// the reference), when the engine's decoder takes the text and gives exactly the bytes the download commands'
// decoder gives for it; null for any other text, which then travels as text. The engine also skips form
// feeds, which that decoder refuses, and refuses what the decoder reads leniently ('=' followed by anything,
// a single leftover character), so only texts both read alike are taken here. Event-loop thread.
JSCValue* decode_base64_in_context(JSCContext* context, JSCValue* text);

}  // namespace kavro::framework
