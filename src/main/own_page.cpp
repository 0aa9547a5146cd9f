#include "src/main/own_page.h"

#include "src/main/start_address.h"

namespace kavro::app {

bool is_own_page_address(std::string_view label, const framework::Result<url::Url>& current_address) {
    const auto built_in = url::parse(built_in_start_address());
    if (!current_address || !built_in) return false;
    if (current_address->scheme != "https") return false;
    if (current_address->host != built_in->host) return false;  // both absent counts as equal
    return label == "main";
}

bool is_own_page(const framework::Window& window) {
    return is_own_page_address(window.label(), window.current_url());
}

}  // namespace kavro::app
