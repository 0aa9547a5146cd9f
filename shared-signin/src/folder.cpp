/*
 * Picks the folder for the shared sign-in's files, prepares and checks it, and keeps a sign-out
 * time there as decimal text in a marker file. The folder comes from the environment or, failing
 * that, from a runtime or temporary base plus a name hashed from the home path, so processes that
 * see the same HOME derive the same name. A folder under the temporary directory must pass the
 * private-directory check before the marker is read or written.
 */
#include "kavro/signin/folder.h"

#include <time.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"

namespace kavro::signin {

namespace fs = std::filesystem;

namespace {

constexpr const char* marker_name = "signed-out-at";

const char* non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Low 32 bits of 64-bit FNV-1a: the 64-bit offset basis and prime cut to 32 bits.
std::uint32_t folder_hash(std::string_view bytes) {
    std::uint32_t hash = 0x84222325u;
    for (const char ch : bytes) {
        // Through unsigned char, since a negative char would widen with its upper bits set and
        // change the hash.
        hash ^= static_cast<unsigned char>(ch);
        hash *= 0x1B3u;
    }
    return hash;
}

}  // namespace

std::string shared_signin_dir_name(std::optional<std::string_view> home) {
    std::string_view hashed;
    // A missing path or one that is not valid UTF-8 leaves the view empty; the name then ends in
    // the untouched offset basis, 84222325.
    if (home && platform::is_valid_utf8(*home)) hashed = *home;
    // Eight hexadecimal digits and the terminating null.
    char digits[9];
    (void)std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(folder_hash(hashed)));
    return std::string("kavro-signin-") + digits;
}

fs::path shared_signin_dir() {
    // An explicit folder is taken as given, with no hashed name added.
    if (const char* explicit_dir = non_empty_env("KAVRO_SIGNIN_DIR")) return fs::path(explicit_dir);
    const char* runtime = non_empty_env("XDG_RUNTIME_DIR");
    const fs::path base = runtime != nullptr ? fs::path(runtime) : platform::temp_dir();
    const char* home = std::getenv("HOME");
    return base /
           shared_signin_dir_name(home != nullptr ? std::optional<std::string_view>(home) : std::nullopt);
}

TimeMillis now_millis() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A clock set before 1970 reads as 0.
    if (now.tv_sec < 0) return 0;
    return static_cast<TimeMillis>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool prepare_signin_dir(const fs::path& folder, std::string* error_text) {
    if (platform::is_under_temp_dir(folder)) {
        // Other users can create names in the shared temporary folder: only our own real directory will do.
        auto made = platform::ensure_private_dir(platform::temp_dir(), folder);
        if (!made && error_text != nullptr) *error_text = made.error().text();
        return made.has_value();
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        if (error_text != nullptr) *error_text = platform::os_error_text(error.value());
        return false;
    }
    return true;
}

bool signin_dir_usable(const fs::path& folder) {
    if (!platform::is_under_temp_dir(folder)) return true;
    return platform::check_private_dir(folder).has_value();
}

std::optional<TimeMillis> parse_marker_text(std::string_view text) {
    if (!platform::is_valid_utf8(text)) return std::nullopt;
    std::string_view rest = platform::trim_white_space(text);
    bool negative = false;
    // std::from_chars accepts no plus sign, so either sign is taken off here and a minus is put
    // back below: " +42\n" gives 42.
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    for (const char ch : rest) {
        // This also refuses a second sign: "--5" still holds a minus here.
        if (ch < '0' || ch > '9') return std::nullopt;
    }
    // Parse with the sign so that the smallest value fits.
    std::string digits = negative ? "-" : "";
    digits += rest;
    TimeMillis value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number outside the range of TimeMillis is refused, not clamped.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Unusable folder, unreadable file and malformed text all give 0, so a caller cannot tell them
// from a stored 0.
TimeMillis read_signed_out_at(const fs::path& folder) {
    if (!signin_dir_usable(folder)) return 0;
    auto content = platform::read_small_file(folder / marker_name, 4096);
    if (!content) return 0;
    return parse_marker_text(*content).value_or(0);
}

bool write_signed_out_at(const fs::path& folder, TimeMillis value) {
    if (!signin_dir_usable(folder)) return false;
    return platform::write_small_file(folder / marker_name, std::to_string(value)).has_value();
}

}  // namespace kavro::signin
