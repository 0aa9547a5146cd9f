#include "kavro/signin/store.h"

#include <libsecret/secret.h>

#include <memory>

#include "platform/text.h"

namespace kavro::signin {

namespace {

struct HashTableFree {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueFree {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// Attributes only, no schema name: the maker's other programs (and secret-tool) find the item by these.
std::unique_ptr<GHashTable, HashTableFree> attributes_of(const VaultEntry& entry) {
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(entry.service.c_str()));
    g_hash_table_insert(table, const_cast<char*>("username"), const_cast<char*>(entry.user.c_str()));
    return std::unique_ptr<GHashTable, HashTableFree>(table);
}

std::string error_text(GError* error, const char* fallback) {
    if (error == nullptr) return fallback;
    std::unique_ptr<GError, ErrorFree> owned(error);
    return owned->message != nullptr ? owned->message : fallback;
}

}  // namespace

VaultEntryNames vault_entry_names() {
    return {"ir.kavro.desktop.signin", "shared"};
}

SigninStore make_signin_store(std::filesystem::path folder) {
    VaultEntryNames names = vault_entry_names();
    return SigninStore{std::move(names.service), std::move(names.user), std::move(folder),
                       std::chrono::seconds(3), new_signin_client()};
}

std::expected<VaultEntry, std::string> open_vault_entry(const SigninStore& store) {
    return VaultEntry{store.service, store.user, store.user + "." + store.service};
}

std::expected<void, std::string> vault_store(const SigninStore& store, std::string_view text) {
    auto entry = open_vault_entry(store);
    if (!entry) return std::unexpected(entry.error());
    if (platform::count_utf16_units(text) > vault_text_limit) {
        return std::unexpected("the secret is longer than the platform limit of 1280 characters");
    }
    auto attributes = attributes_of(*entry);
    std::unique_ptr<SecretValue, SecretValueFree> value(
        secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
    GError* error = nullptr;
    const gboolean stored =
        secret_service_store_sync(nullptr, nullptr, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                  entry->label.c_str(), value.get(), nullptr, &error);
    if (!stored) return std::unexpected(error_text(error, "the secret could not be stored"));
    if (error != nullptr) g_error_free(error);
    return {};
}

std::expected<void, std::string> vault_delete(const SigninStore& store) {
    auto entry = open_vault_entry(store);
    if (!entry) return std::unexpected(entry.error());
    auto attributes = attributes_of(*entry);
    GError* error = nullptr;
    // FALSE without an error: there was nothing to delete.
    secret_service_clear_sync(nullptr, nullptr, attributes.get(), nullptr, &error);
    if (error != nullptr) return std::unexpected(error_text(error, "the secret could not be deleted"));
    return {};
}

std::expected<std::optional<std::string>, std::string> vault_read_text(const SigninStore& store) {
    auto entry = open_vault_entry(store);
    if (!entry) return std::unexpected(entry.error());
    auto attributes = attributes_of(*entry);
    GError* error = nullptr;
    std::unique_ptr<SecretValue, SecretValueFree> value(
        secret_service_lookup_sync(nullptr, nullptr, attributes.get(), nullptr, &error));
    if (error != nullptr) return std::unexpected(error_text(error, "the secret could not be read"));
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    std::string text(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    if (!platform::is_valid_utf8(text)) return std::unexpected("the stored secret is not valid text");
    return std::optional<std::string>(std::move(text));
}

std::expected<std::optional<SharedRecord>, std::string> read_shared_record(const SigninStore& store) {
    auto text = vault_read_text(store);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::optional<SharedRecord>();
    return parse_shared_record(**text);
}

}  // namespace kavro::signin
