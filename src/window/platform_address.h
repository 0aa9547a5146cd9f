// Addresses that the window commands may open: https pages on the platform's own host.
#pragma once

#include <expected>
#include <string_view>

#include "platform/url/url.h"

namespace kavro::window {

enum class AddressRefusal {
    no_panel_address,  // the built-in start address does not parse
    bad_address,       // the asked address does not parse
    foreign_host,      // not https, no host, or another host than the built-in start address's
};

// What a window command answers for each refusal.
struct AddressRefusalTexts {
    std::string_view no_panel_address;
    std::string_view bad_address;
    std::string_view foreign_host;
};

std::string_view refusal_text(AddressRefusal refusal, const AddressRefusalTexts& texts);

// The asked address, parsed, when it is https on the built-in start address's host (the host as the URL
// parser writes it, byte for byte; port, user, path, query and fragment are not looked at).
std::expected<url::Url, AddressRefusal> platform_page_address(std::string_view asked);

}  // namespace kavro::window
