// URL patterns on any bytes: the text before the first NUL byte is the constructor string, the text after it
// a URL to match (or, without a NUL, a few fixed ones). A compiled pattern matches the same URL the same way
// twice, and the text of every component is there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/pattern/url_pattern.h"
#include "platform/url/url.h"

namespace {

constexpr std::array fixed_urls{
    "https://app.kavro.ir/app/time-marvo?standalone=1",
    "https://user:pw@a.kavro.ir:8443/x/y#z",
    "http://[::1]/",
    "kavro://localhost/index.html",
    "mailto:someone@example.com",
};

void check(const kavro::pattern::UrlPattern& pattern, const kavro::url::Url& url) {
    if (pattern.matches(url) != pattern.matches(url)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto split = bytes.find('\0');
    auto pattern = kavro::pattern::UrlPattern::compile(bytes.substr(0, split));
    if (!pattern) return 0;
    for (std::size_t i = 0; i < kavro::pattern::url_component_count; ++i) {
        (void)pattern->component(static_cast<kavro::pattern::UrlComponent>(i));
    }
    if (split != std::string_view::npos) {
        if (auto url = kavro::url::parse(bytes.substr(split + 1))) check(*pattern, *url);
        return 0;
    }
    for (const char* text : fixed_urls) check(*pattern, *kavro::url::parse(text));
    return 0;
}
