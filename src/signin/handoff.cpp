#include "src/signin/handoff.h"

#include <chrono>
#include <expected>
#include <string_view>

#include "kavro/signin/folder.h"
#include "kavro/signin/log.h"
#include "kavro/signin/net/signin_client.h"
#include "kavro/signin/operations.h"
#include "kavro/signin/record.h"
#include "kavro/signin/store.h"
#include "kavro/signin/url/session_url.h"
#include "src/signin/last_signed_out.h"
#include "src/signin/signin_store.h"

namespace kavro::signin {

namespace {

constexpr auto handoff_store_limit = std::chrono::seconds(3);

// A refusal means the shared refresh token is dead: nobody should try it again.
std::string_view refused_and_forgotten(SigninStore& store) {
    (void)vault_delete(store);
    return "refused";
}

// The session address for the stored record, renewed on the way; else the code that stopped it. The lock is
// held for the whole of it and released before this returns.
std::expected<std::string, std::string_view> hand_off_session(SigninStore& store,
                                                              const std::string& start_address) {
    // Its requests end in good time before the lock would look stale to another program.
    const auto lock = lock_signin_store(store);
    if (!lock) return std::unexpected("busy");
    const auto stored = read_shared_record(store);
    if (!stored) return std::unexpected("no-vault");
    if (!stored->has_value()) return std::unexpected("no-record");
    const SharedRecord& record = **stored;

    const auto renewed = refresh_session(store.client, record.refresh_token);
    if (!renewed) {
        if (renewed.error() == SigninNetError::refused) return std::unexpected(refused_and_forgotten(store));
        return std::unexpected("offline");
    }
    const auto next_record = make_shared_record(record.user_id, renewed->refresh_token);
    if (!next_record) return std::unexpected("no-vault");
    if (!vault_store(store, shared_record_json(*next_record))) return std::unexpected("no-vault");

    // The renewed record stays stored whatever the ticket call gives.
    const auto ticket = mint_ticket(store.client, renewed->access_token);
    if (!ticket) {
        if (ticket.error() == SigninNetError::refused) return std::unexpected(refused_and_forgotten(store));
        return std::unexpected("offline");
    }
    return session_url(*ticket, normalize_next_path(start_address));
}

}  // namespace

std::string start_handoff(const std::string& start_address) {
    if (!shared_signin_enabled()) {
        signin_log("start: off");
        return start_address;
    }
    SigninStore store = shared_signin_store();
    // No window exists yet: the store's calls together get a few seconds, and a store that does not answer
    // in them (or is locked) leaves the program's own sign-in.
    store.vault_limits.allowance = handoff_store_limit;
    // Read before the lock is tried: a sign-out from before this start is no news for the watcher.
    exchange_last_signed_out_at(read_signed_out_at(store.folder));
    auto session = hand_off_session(store, start_address);
    if (!session) {
        signin_log("start: own sign-in (" + std::string(session.error()) + ")");
        return start_address;
    }
    signin_log("start: shared session \u2192 ticket hand-off");
    return std::move(*session);
}

}  // namespace kavro::signin
