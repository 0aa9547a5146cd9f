// The platform's session address, through which the start page is handed a ticket.
#pragma once

#include <string>
#include <string_view>

namespace kavro::signin {

// Each UTF-8 byte but A-Z a-z 0-9 - . _ ~ becomes "%XX" (uppercase hexadecimal).
std::string percent_encode_component(std::string_view text);

// The web origin + "/api/sso/session?ticket=" + encoded ticket + "&next=" + encoded next path.
std::string session_url(std::string_view ticket, std::string_view next_path);

// Any address or path reduced to a path on the platform's origin: always one leading "/", never "//".
std::string normalize_next_path(std::string_view address);

}  // namespace kavro::signin
