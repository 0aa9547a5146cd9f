// The shared record's reader on any text: what it accepts keeps the record's rules and reads back the same
// from its own compact form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kavro/signin/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro::signin;
    const auto record = parse_shared_record(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!record) return 0;
    if (record->v != 1 || !is_user_id_text(record->user_id) || record->user_id.empty() ||
        record->user_id.size() > 64 || !is_token_text(record->refresh_token) ||
        record->refresh_token.size() < 16 || record->refresh_token.size() > 4096) {
        std::abort();
    }
    const std::string text = shared_record_json(*record);
    const auto again = parse_shared_record(text);
    if (!again || again->user_id != record->user_id || again->refresh_token != record->refresh_token ||
        again->updated_at != record->updated_at || shared_record_json(*again) != text) {
        std::abort();
    }
    return 0;
}
