// The shared sign-in folder, the millisecond clock and the signed-out marker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kavro::signin {

// Milliseconds since 1970-01-01 00:00:00 UTC.
using TimeMillis = std::int64_t;

// KAVRO_SIGNIN_DIR when set and not empty; else "kavro-signin-<hash of HOME>" under XDG_RUNTIME_DIR when set
// and not empty, else under the temporary folder. Creates nothing.
std::filesystem::path shared_signin_dir();

// The folder's name for a HOME value (nullopt: unset).
std::string shared_signin_dir_name(std::optional<std::string_view> home);

// The wall clock in milliseconds; 0 before 1970.
TimeMillis now_millis();

// Creates the folder with its parents. A folder below the shared temporary folder is made 0700 and used only
// when it is a real directory owned by this user. False when it cannot be used.
bool prepare_signin_dir(const std::filesystem::path& folder, std::string* error_text = nullptr);

// Whether the folder may be used as it is: always, unless it lies below the shared temporary folder and is
// not a real directory owned by this user.
bool signin_dir_usable(const std::filesystem::path& folder);

// The marker "signed-out-at"; 0 for every kind of absence or damage.
TimeMillis read_signed_out_at(const std::filesystem::path& folder);

// Parses a marker's content: white space around a signed 64-bit decimal integer.
std::optional<TimeMillis> parse_marker_text(std::string_view text);

// Replaces the marker's content with the plain decimal value; false when it could not be written.
bool write_signed_out_at(const std::filesystem::path& folder, TimeMillis value);

}  // namespace kavro::signin
