// The host parser: IPv6 literals, opaque hosts of non-special URLs, domains and IPv4 addresses.
#include "platform/text.h"
#include "platform/url/internal.h"

namespace kavro::url::detail {
namespace {

std::optional<std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(c)) return std::nullopt;
    }
    std::string out;
    out.reserve(input.size());
    percent_encode_append(out, input, EncodeSet::c0_control);
    return out;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return std::nullopt;
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::nullopt;
        return serialize_ipv6(*address);
    }
    if (is_opaque) return parse_opaque_host(input);
    const std::string domain = platform::decode_utf8_lossy(percent_decode(input));
    auto ascii_domain = domain_to_ascii(domain);
    if (!ascii_domain) return std::nullopt;
    if (ends_in_a_number(*ascii_domain)) {
        const auto address = parse_ipv4(*ascii_domain);
        if (!address) return std::nullopt;
        return serialize_ipv4(*address);
    }
    return ascii_domain;
}

}  // namespace kavro::url::detail
