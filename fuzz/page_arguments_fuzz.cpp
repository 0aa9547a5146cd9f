// The page-argument decoders on any payload: a JSON text (or, when the first byte is 0xFF, raw bytes), read
// through every decoder under a few keys. Each either gives the value or fails with the fixed text form.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/arguments.h"

namespace {

using kavro::framework::PageCall;
using kavro::framework::Result;
namespace args = kavro::framework::args;

constexpr std::string_view command = "kavro_fuzz_cmd";
constexpr std::array<std::string_view, 5> keys{"text", "rate", "index", "", "k\"\\"};

template <class T>
void check(const Result<T>& result, std::string_view key) {
    if (result) return;
    std::string prefix = "invalid args `";
    prefix.append(key).append("` for command `").append(command).append("`: ");
    if (!result.error().starts_with(prefix)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kavro::framework::Payload payload;
    if (size > 0 && data[0] == 0xFF) {
        payload = kavro::framework::BytesPayload(data + 1, data + size);
    } else {
        auto value = nlohmann::json::parse(data, data + size, nullptr, false);
        if (value.is_discarded()) return 0;
        payload = std::move(value);
    }
    const PageCall call{std::string(command),
                        std::move(payload),
                        std::nullopt,
                        {},
                        kavro::framework::AppHandle(nullptr),
                        kavro::framework::Responder()};
    for (const std::string_view key : keys) {
        const auto text = args::text(call, key);
        check(text, key);
        const auto optional_text = args::optional_text(call, key);
        check(optional_text, key);
        // A text given is a text either way; only null and absence differ.
        if (text && (!optional_text || *optional_text != *text)) std::abort();
        check(args::optional_number(call, key), key);
        check(args::optional_count(call, key), key);
        check(args::speech_rate(call, key), key);
    }
    return 0;
}
