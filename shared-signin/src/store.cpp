#include "kavro/signin/store.h"

// The D-Bus path calls: they act on exactly the paths given and never unlock anything on their own. Marked
// unstable by libsecret since they came, and unchanged since.
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/text.h"

namespace kavro::signin {

namespace {

using Clock = std::chrono::steady_clock;

struct HashTableFree {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueFree {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectFree {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct TextFree {
    void operator()(gchar* text) const { g_free(text); }
};
using ResultPtr = std::unique_ptr<GAsyncResult, GObjectFree>;

constexpr const char* out_of_time_text = "the secret service did not answer in time";

// Attributes only, no schema name: the maker's other programs (and secret-tool) find the item by these.
std::unique_ptr<GHashTable, HashTableFree> attributes_of(const VaultEntry& entry) {
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(entry.service.c_str()));
    g_hash_table_insert(table, const_cast<char*>("username"), const_cast<char*>(entry.user.c_str()));
    return std::unique_ptr<GHashTable, HashTableFree>(table);
}

// The time a call may take under the limits from now; nullopt: no limit.
std::optional<std::chrono::milliseconds> time_left(const VaultLimits& limits) {
    std::optional<std::chrono::milliseconds> left = limits.allowance;
    if (limits.deadline) {
        const auto until_deadline =
            std::chrono::ceil<std::chrono::milliseconds>(*limits.deadline - Clock::now());
        left = left ? std::min(*left, until_deadline) : until_deadline;
    }
    return left;
}

// One bounded exchange with the Secret Service. Its asynchronous calls run on a main context of its own,
// pushed as the thread's default for the exchange and iterated only here: no other source of the thread is
// dispatched meanwhile (on the GTK thread the event loop is not re-entered), and a timer on the same context
// cancels whatever is still pending once the limits are reached.
class VaultExchange {
  public:
    explicit VaultExchange(VaultLimits& limits)
        : limits_(limits),
          started_(Clock::now()),
          context_(g_main_context_new()),
          cancellable_(static_cast<GCancellable*>(g_cancellable_new())) {
        g_main_context_push_thread_default(context_);
        const auto left = time_left(limits_);
        if (!left) return;
        if (left->count() <= 0) {
            cut_now();
            return;
        }
        timer_ = g_timeout_source_new(static_cast<guint>(
            std::min<std::chrono::milliseconds::rep>(left->count(), std::numeric_limits<guint>::max())));
        g_source_set_callback(timer_, on_time_up, this, nullptr);
        g_source_attach(timer_, context_);
    }
    VaultExchange(const VaultExchange&) = delete;
    VaultExchange& operator=(const VaultExchange&) = delete;

    ~VaultExchange() {
        if (timer_ != nullptr) {
            g_source_destroy(timer_);
            g_source_unref(timer_);
        }
        // What the ended calls left ready (the last references of their sources) is let go of here.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_object_unref(cancellable_);
        g_main_context_unref(context_);
        if (limits_.allowance) {
            const auto spent = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - started_);
            limits_.allowance = std::max(std::chrono::milliseconds(0), *limits_.allowance - spent);
        }
    }

    // Whether the limits were reached: every call after that fails at once.
    bool cut() const { return cut_; }

    // Starts one call with the exchange's cancellable, a callback and its data, and waits for its result.
    template <class Start>
    ResultPtr await(const Start& start) {
        GAsyncResult* result = nullptr;
        start(cancellable_, &VaultExchange::take_result, &result);
        while (result == nullptr) g_main_context_iteration(context_, TRUE);
        return ResultPtr(result);
    }

    // The failure's text: the store's own, or that it did not answer in time when the limits cut it.
    std::string error_text(GError* error, const char* fallback) const {
        std::unique_ptr<GError, ErrorFree> owned(error);
        if (cut_) return out_of_time_text;
        return owned && owned->message != nullptr ? owned->message : fallback;
    }

  private:
    static void take_result(GObject*, GAsyncResult* result, gpointer slot) {
        *static_cast<GAsyncResult**>(slot) = static_cast<GAsyncResult*>(g_object_ref(result));
    }
    static gboolean on_time_up(gpointer self) {
        static_cast<VaultExchange*>(self)->cut_now();
        return G_SOURCE_REMOVE;
    }
    void cut_now() {
        cut_ = true;
        g_cancellable_cancel(cancellable_);
    }

    VaultLimits& limits_;
    Clock::time_point started_;
    GMainContext* context_;
    GCancellable* cancellable_;
    GSource* timer_ = nullptr;
    bool cut_ = false;
};

// The Secret Service with a session of its own. The session is closed when the handle ends: the service
// keeps every session until the connection closes, and this program's connection lives as long as it does.
struct ServiceFree {
    void operator()(SecretService* service) const {
        auto* proxy = G_DBUS_PROXY(service);
        if (const gchar* session = secret_service_get_session_dbus_path(service)) {
            // No callback: sent without waiting for (or expecting) a reply.
            g_dbus_connection_call(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), session,
                                   "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        }
        g_object_unref(service);
    }
};
using ServicePtr = std::unique_ptr<SecretService, ServiceFree>;

std::expected<ServicePtr, std::string> open_service(VaultExchange& exchange) {
    if (exchange.cut()) return std::unexpected(out_of_time_text);
    const auto result =
        exchange.await([](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
            secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, done,
                                slot);
        });
    GError* error = nullptr;
    SecretService* service = secret_service_open_finish(result.get(), &error);
    if (service == nullptr)
        return std::unexpected(exchange.error_text(error, "the secret service cannot be reached"));
    return ServicePtr(service);
}

struct FoundItems {
    std::vector<std::string> unlocked;
    std::vector<std::string> locked;
};

std::vector<std::string> take_paths(gchar** paths) {
    std::vector<std::string> taken;
    for (gchar** path = paths; path != nullptr && *path != nullptr; ++path) taken.emplace_back(*path);
    g_strfreev(paths);
    return taken;
}

// The items with the entry's attributes in every collection. A search never unlocks anything.
std::expected<FoundItems, std::string> find_items(VaultExchange& exchange, SecretService* service,
                                                  const VaultEntry& entry) {
    const auto attributes = attributes_of(entry);
    const auto result =
        exchange.await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
            secret_service_search_for_dbus_paths(service, nullptr, attributes.get(), cancellable, done, slot);
        });
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    GError* error = nullptr;
    if (!secret_service_search_for_dbus_paths_finish(service, result.get(), &unlocked, &locked, &error)) {
        g_strfreev(unlocked);
        g_strfreev(locked);
        return std::unexpected(exchange.error_text(error, "the secret service could not be searched"));
    }
    if (error != nullptr) g_error_free(error);
    return FoundItems{take_paths(unlocked), take_paths(locked)};
}

constexpr const char* locked_text = "the secret service's collection is locked";

// Whether the collection is locked, from its own property. Asked before a write: a service may answer a write
// into a locked collection with an unlock prompt, which libsecret would then show.
std::expected<bool, std::string> collection_locked(VaultExchange& exchange, SecretService* service,
                                                   const char* collection) {
    auto* proxy = G_DBUS_PROXY(service);
    GDBusConnection* connection = g_dbus_proxy_get_connection(proxy);
    const auto result =
        exchange.await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
            g_dbus_connection_call(
                connection, g_dbus_proxy_get_name(proxy), collection, "org.freedesktop.DBus.Properties",
                "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable, done, slot);
        });
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(connection, result.get(), &error);
    if (reply == nullptr)
        return std::unexpected(exchange.error_text(error, "the secret could not be stored"));
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool locked = !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

GVariant* attributes_variant(const VaultEntry& entry) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&builder, "{ss}", "service", entry.service.c_str());
    g_variant_builder_add(&builder, "{ss}", "username", entry.user.c_str());
    return g_variant_builder_end(&builder);
}

}  // namespace

VaultEntryNames vault_entry_names() {
    return {"ir.kavro.desktop.signin", "shared"};
}

SigninStore make_signin_store(std::filesystem::path folder) {
    VaultEntryNames names = vault_entry_names();
    return SigninStore{std::move(names.service), std::move(names.user), std::move(folder),
                       std::chrono::seconds(3),  new_signin_client(),   VaultLimits{}};
}

std::expected<VaultEntry, std::string> open_vault_entry(const SigninStore& store) {
    return VaultEntry{store.service, store.user, store.user + "." + store.service};
}

std::expected<void, std::string> vault_store(SigninStore& store, std::string_view text) {
    auto entry = open_vault_entry(store);
    if (!entry) return std::unexpected(entry.error());
    if (platform::count_utf16_units(text) > vault_text_limit) {
        return std::unexpected("the secret is longer than the platform limit of 1280 characters");
    }
    VaultExchange exchange(store.vault_limits);
    auto service = open_service(exchange);
    if (!service) return std::unexpected(service.error());

    // The default collection by its alias. Storing into it directly, not through libsecret's store call: that
    // one would start an interactive unlock (or the creation of a collection) where the store is locked.
    const auto alias =
        exchange.await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
            secret_service_read_alias_dbus_path(service->get(), "default", cancellable, done, slot);
        });
    GError* error = nullptr;
    const std::unique_ptr<gchar, TextFree> collection(
        secret_service_read_alias_dbus_path_finish(service->get(), alias.get(), &error));
    if (error != nullptr || exchange.cut()) {
        return std::unexpected(exchange.error_text(error, "the secret could not be stored"));
    }
    if (!collection) return std::unexpected("the secret service has no default collection");
    const auto locked = collection_locked(exchange, service->get(), collection.get());
    if (!locked) return std::unexpected(locked.error());
    if (*locked) return std::unexpected(locked_text);

    const std::unique_ptr<GHashTable, HashTableFree> properties(g_hash_table_new_full(
        g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                        g_variant_ref_sink(g_variant_new_string(entry->label.c_str())));
    g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
                        g_variant_ref_sink(attributes_variant(*entry)));
    const std::unique_ptr<SecretValue, SecretValueFree> value(
        secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
    const auto created = exchange.await([&](GCancellable* cancellable, GAsyncReadyCallback done,
                                            gpointer slot) {
        secret_service_create_item_dbus_path(service->get(), collection.get(), properties.get(), value.get(),
                                             SECRET_ITEM_CREATE_REPLACE, cancellable, done, slot);
    });
    const std::unique_ptr<gchar, TextFree> item(
        secret_service_create_item_dbus_path_finish(service->get(), created.get(), &error));
    if (!item) return std::unexpected(exchange.error_text(error, "the secret could not be stored"));
    if (error != nullptr) g_error_free(error);
    return {};
}

std::expected<void, std::string> vault_delete(SigninStore& store) {
    auto entry = open_vault_entry(store);
    if (!entry) return std::unexpected(entry.error());
    VaultExchange exchange(store.vault_limits);
    auto service = open_service(exchange);
    if (!service) return std::unexpected(service.error());
    auto items = find_items(exchange, service->get(), *entry);
    if (!items) return std::unexpected(items.error());
    // A locked item stays: deleting it could ask the user to unlock it first.
    if (!items->locked.empty()) return std::unexpected(locked_text);
    for (const std::string& path : items->unlocked) {
        const auto result =
            exchange.await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
                secret_service_delete_item_dbus_path(service->get(), path.c_str(), cancellable, done, slot);
            });
        GError* error = nullptr;
        if (!secret_service_delete_item_dbus_path_finish(service->get(), result.get(), &error)) {
            return std::unexpected(exchange.error_text(error, "the secret could not be deleted"));
        }
        if (error != nullptr) g_error_free(error);
    }
    return {};
}

std::expected<std::optional<std::string>, std::string> vault_read_text(SigninStore& store) {
    auto entry = open_vault_entry(store);
    if (!entry) return std::unexpected(entry.error());
    VaultExchange exchange(store.vault_limits);
    auto service = open_service(exchange);
    if (!service) return std::unexpected(service.error());
    auto items = find_items(exchange, service->get(), *entry);
    if (!items) return std::unexpected(items.error());
    // A locked item is not unlocked here (that would ask the user): it reads as none.
    if (items->unlocked.empty()) return std::optional<std::string>();
    const std::string& path = items->unlocked.front();
    // Through an item proxy of its own: libsecret's secret call by path keeps each reply it decodes, so every
    // read would cost memory for good.
    const auto made = exchange.await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
        secret_item_new_for_dbus_path(service->get(), path.c_str(), SECRET_ITEM_NONE, cancellable, done,
                                      slot);
    });
    GError* error = nullptr;
    const std::unique_ptr<SecretItem, GObjectFree> item(
        secret_item_new_for_dbus_path_finish(made.get(), &error));
    if (!item || exchange.cut()) {
        return std::unexpected(exchange.error_text(error, "the secret could not be read"));
    }
    const auto loaded =
        exchange.await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
            secret_item_load_secret(item.get(), cancellable, done, slot);
        });
    if (!secret_item_load_secret_finish(item.get(), loaded.get(), &error) || exchange.cut()) {
        return std::unexpected(exchange.error_text(error, "the secret could not be read"));
    }
    const std::unique_ptr<SecretValue, SecretValueFree> value(secret_item_get_secret(item.get()));
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    std::string text(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    if (!platform::is_valid_utf8(text)) return std::unexpected("the stored secret is not valid text");
    return std::optional<std::string>(std::move(text));
}

std::expected<std::optional<SharedRecord>, std::string> read_shared_record(SigninStore& store) {
    auto text = vault_read_text(store);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::optional<SharedRecord>();
    return parse_shared_record(**text);
}

}  // namespace kavro::signin
