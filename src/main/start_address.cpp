#include "src/main/start_address.h"

#include "kavro/build_config.h"
#include "platform/url/url.h"

#include <optional>

namespace kavro::app {

std::string built_in_start_address() {
    std::string address{build::web_origin};
    address += build::panel_path;
    address += '?';
    address += build::panel_query;
    return address;
}

const url::Url* built_in_start_url() {
    // A constant of the build, parsed on first use.
    static const std::optional<url::Url> parsed = []() -> std::optional<url::Url> {
        auto address = url::parse(built_in_start_address());
        if (!address) return std::nullopt;
        return std::move(*address);
    }();
    return parsed ? &*parsed : nullptr;
}

std::string choose_start_address(std::span<const std::string> args) {
    std::string built_in = built_in_start_address();
    if (args.size() < 2) return built_in;
    const std::string& candidate = args[1];
    const auto typed = url::parse(candidate);
    const url::Url* own = built_in_start_url();
    if (!typed || own == nullptr) return built_in;
    if (typed->scheme != "https" || !typed->host || !own->host || *typed->host != *own->host) return built_in;
    return candidate;
}

}  // namespace kavro::app
