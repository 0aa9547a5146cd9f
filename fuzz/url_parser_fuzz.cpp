// The URL parser on any bytes, alone and against a base: the text before the first NUL byte is parsed
// against the text after it. What it gives must serialize to a text that parses back to the same URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace {

void check_round_trip(const kavro::url::Url& url) {
    const std::string text = kavro::url::href(url);
    const auto again = kavro::url::parse(text);
    if (!again || kavro::url::href(*again) != text) std::abort();
    // Every getter works on what the parser made.
    (void)kavro::url::origin(url);
    (void)kavro::url::host(url);
    (void)kavro::url::port(url);
    (void)kavro::url::pathname(url);
    (void)kavro::url::search(url);
    (void)kavro::url::hash(url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto url = kavro::url::parse(bytes)) check_round_trip(*url);
    const auto split = bytes.find('\0');
    if (split == std::string_view::npos) return 0;
    const auto base = kavro::url::parse(bytes.substr(split + 1));
    if (!base) return 0;
    if (auto url = kavro::url::parse(bytes.substr(0, split), &*base)) check_round_trip(*url);
    return 0;
}
