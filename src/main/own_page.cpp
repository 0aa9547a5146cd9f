#include "src/main/own_page.h"

#include "src/main/start_address.h"

namespace kavro::app {

bool is_own_page_address(std::string_view label, const url::Url* current_address) {
    const url::Url* built_in = built_in_start_url();
    if (current_address == nullptr || built_in == nullptr) return false;
    if (current_address->scheme != "https") return false;
    if (current_address->host != built_in->host) return false;  // both absent counts as equal
    return label == "main";
}

bool is_own_page(const framework::PageCall& call) {
    return is_own_page_address(call.caller.label, call.caller.address.get());
}

}  // namespace kavro::app
