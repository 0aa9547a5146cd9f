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

struct SigninStore {
    std::string service;
    std::string user;
    std::filesystem::path folder;
    std::chrono::milliseconds lock_timeout;
    SigninClient client;
};

// A fresh handle: entry names, the folder, 3 seconds and a new sign-in client.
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

// Writes text as the item's secret, replacing the item that exists. Failure: the store's error text.
std::expected<void, std::string> vault_store(const SigninStore& store, std::string_view text);

// Deletes the item; no item is success too.
std::expected<void, std::string> vault_delete(const SigninStore& store);

// The stored record; nullopt when there is none or the stored text is not a valid record. Failure: the
// store's error text.
std::expected<std::optional<SharedRecord>, std::string> read_shared_record(const SigninStore& store);

// The raw stored text, nullopt when there is no item (tests and tools).
std::expected<std::optional<std::string>, std::string> vault_read_text(const SigninStore& store);

}  // namespace kavro::signin
