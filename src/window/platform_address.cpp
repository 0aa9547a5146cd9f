#include "src/window/platform_address.h"

#include "src/main/start_address.h"

namespace kavro::window {

std::expected<url::Url, AddressRefusal> platform_page_address(std::string_view asked) {
    const url::Url* panel = app::built_in_start_url();
    if (panel == nullptr) return std::unexpected(AddressRefusal::no_panel_address);
    auto address = url::parse(asked);
    if (!address) return std::unexpected(AddressRefusal::bad_address);
    if (address->scheme != "https" || !address->host || address->host != panel->host) {
        return std::unexpected(AddressRefusal::foreign_host);
    }
    return std::move(*address);
}

std::string_view refusal_text(AddressRefusal refusal, const AddressRefusalTexts& texts) {
    switch (refusal) {
        case AddressRefusal::no_panel_address:
            return texts.no_panel_address;
        case AddressRefusal::bad_address:
            return texts.bad_address;
        case AddressRefusal::foreign_host:
            break;
    }
    return texts.foreign_host;
}

}  // namespace kavro::window
