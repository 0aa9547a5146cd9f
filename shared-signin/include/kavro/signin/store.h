// The credential store: one Secret Service item holding the shared record's text, and the handle of the
// shared sign-in that every operation works on.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kavro/signin/net/signin_client.h"
#include "kavro/signin/record.h"

namespace kavro::signin {

struct VaultEntryNames {
    std::string service;  // "ir.kavro.desktop.signin"
    std::string user;     // "shared"
};

VaultEntryNames vault_entry_names();

// How long the credential store's calls may take. A call that does not end within them is cut and fails as an
// unreachable store does. No call ever asks the user to unlock the store: a locked item reads as none.
struct VaultLimits {
    // While the device lock is held: when the work allowed under it ends.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // What the handle's calls may still take in all; each call's own time is taken off. nullopt: no such
    // limit.
    std::optional<std::chrono::milliseconds> allowance;
};

struct SigninStore {
    std::string service;
    std::string user;
    std::filesystem::path folder;
    std::chrono::milliseconds lock_timeout;
    SigninClient client;
    VaultLimits vault_limits;
};

// A fresh handle: entry names, the folder, 3 seconds, a new sign-in client and no limits on store calls.
SigninStore make_signin_store(std::filesystem::path folder);

// Item attributes service=<service>, username=<user>; label "<user>.<service>".
struct VaultEntry {
    std::string service;
    std::string user;
    std::string label;
};

// Opening reads and writes nothing.
std::expected<VaultEntry, std::string> open_vault_entry(const SigninStore& store);

// The longest text the store takes, in UTF-16 code units (the shared format's limit on every platform).
inline constexpr std::size_t vault_text_limit = 1280;

// Each call below keeps to the handle's limits and takes its own time off their allowance.

// Writes text as the item's secret in the default collection, replacing the item that exists. Failure: the
// store's error text (also for a locked collection).
std::expected<void, std::string> vault_store(SigninStore& store, std::string_view text);

// Deletes every matching item; no item is success too. An item the store keeps locked is a failure.
std::expected<void, std::string> vault_delete(SigninStore& store);

// The stored record; nullopt when there is none, it is locked, or the stored text is not a valid record.
// Failure: the store's error text.
std::expected<std::optional<SharedRecord>, std::string> read_shared_record(SigninStore& store);

// The raw stored text, nullopt when there is no unlocked item (tests and tools).
std::expected<std::optional<std::string>, std::string> vault_read_text(SigninStore& store);

}  // namespace kavro::signin
