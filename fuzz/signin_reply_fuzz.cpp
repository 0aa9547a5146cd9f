// The sign-in service's reply reader: the first two bytes give the status (0 to 65535), the third whether the
// body arrived whole, the rest is the body. Its verdict follows the status, and a value it reads is JSON that
// reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kavro/signin/net/signin_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro::signin;
    if (size < 3) return 0;
    HttpReply reply;
    reply.status = static_cast<long>(data[0]) << 8 | data[1];
    reply.body_complete = (data[2] & 1) != 0;
    reply.body.assign(reinterpret_cast<const char*>(data) + 3, size - 3);
    const auto value = read_json_reply(reply);
    const bool success = reply.status >= 200 && reply.status <= 299;
    if (reply.status == 401 || reply.status == 403) {
        if (value || value.error() != SigninNetError::refused) std::abort();
    } else if (!success) {
        if (value || value.error() != SigninNetError::unavailable) std::abort();
    } else if (!value) {
        if (value.error() != SigninNetError::bad_reply) std::abort();
    } else {
        if (!reply.body_complete) std::abort();
        const std::string text = value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (nlohmann::json::parse(text, nullptr, false) != *value) std::abort();
    }
    return 0;
}
