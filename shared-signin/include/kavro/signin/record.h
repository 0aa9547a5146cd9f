// The shared record: the platform user's id and a refresh token, shared by the maker's desktop programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavro/signin/folder.h"

namespace kavro::signin {

struct SharedRecord {
    std::uint8_t v = 1;
    std::string user_id;        // 1 to 64 of A-Z a-z 0-9 _ -
    std::string refresh_token;  // 16 to 4,096 of A-Z a-z 0-9 + - . / = _ ~
    TimeMillis updated_at = 0;
};

// Every byte one of A-Z a-z 0-9 + - . / = _ ~ (true for the empty text).
bool is_token_text(std::string_view text);

bool is_user_id_text(std::string_view text);

// A new record (v 1, updated_at now), or nullopt when either text breaks its rule.
std::optional<SharedRecord> make_shared_record(std::string_view user_id, std::string_view refresh_token);

// The compact text form: {"v":1,"user_id":"…","refresh_token":"…","updated_at":N}.
std::string shared_record_json(const SharedRecord& record);

// Reads a record from its stored text: an object (members in any order, extra members skipped, a known
// member twice is an error, updated_at may be missing) or an array of the field values. nullopt for any
// error and for a record that breaks the rules.
std::optional<SharedRecord> parse_shared_record(std::string_view text);

}  // namespace kavro::signin
