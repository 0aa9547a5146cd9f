// The page's base64 decoder on any text: what it decodes is at most three bytes for every four characters,
// and the blanks it skips change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/downloads/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = kavro::downloads::decode_base64(text);
    if (!decoded) {
        if (decoded.error() != kavro::downloads::bad_base64_text) std::abort();
        return 0;
    }
    if (decoded->size() > size / 4 * 3 + 2) std::abort();
    std::string packed;
    for (const char ch : text.substr(0, text.find('='))) {
        if (ch != '\t' && ch != '\n' && ch != '\r' && ch != ' ') packed += ch;
    }
    const auto again = kavro::downloads::decode_base64(packed);
    if (!again || *again != *decoded) std::abort();
    return 0;
}
