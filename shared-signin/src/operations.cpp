/*
 * Runs the sign-in flows that share one stored record: mint turns an access token into a ticket
 * and redeems it, adopt redeems a ticket it is given, and forget signs out and deletes the record.
 * Each flow takes the device lock before it touches the network or the vault, and the StoreLock
 * puts one common deadline on both for as long as it lives. The task functions build a store, run
 * a flow and log its outcome.
 */
#include "kavro/signin/operations.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "kavro/signin/folder.h"
#include "kavro/signin/log.h"
#include "platform/text.h"

namespace kavro::signin {

namespace {

bool trimmed_empty(std::string_view text) {
    // Text that is not valid UTF-8 cannot come from a page; its invalid bytes are not white space anyway.
    return platform::trim_white_space(text).empty();
}

// Redeems the ticket and stores the record, under a lock the caller holds.
std::expected<bool, SigninFailure> redeem_and_store(SigninStore& store, std::string_view ticket) {
    auto session = redeem_ticket(store.client, ticket);
    if (!session) return std::unexpected(SigninFailure::from(session.error()));
    // The id and token come from the network, so they are checked before they reach the vault;
    // values that break the record's rules are reported as no_vault.
    auto record = make_shared_record(session->user_id, session->refresh_token);
    if (!record) return std::unexpected(SigninFailure::no_vault());
    if (!vault_store(store, shared_record_json(*record))) return std::unexpected(SigninFailure::no_vault());
    return true;
}

std::expected<bool, SigninFailure> mint(SigninStore& store, std::string_view access_token) {
    // Checked before the lock, so blank input fails at once without waiting for another process.
    if (trimmed_empty(access_token)) return std::unexpected(SigninFailure::with_code("bad-token"));
    // Held to the end of the function, so that minting, redeeming and storing form one step for
    // other holders of the lock.
    auto lock = lock_signin_store(store);
    if (!lock) return std::unexpected(lock.error());
    auto ticket = mint_ticket(store.client, access_token);
    if (!ticket) return std::unexpected(SigninFailure::from(ticket.error()));
    return redeem_and_store(store, *ticket);
}

std::expected<bool, SigninFailure> adopt(SigninStore& store, std::string_view ticket) {
    if (trimmed_empty(ticket)) return std::unexpected(SigninFailure::with_code("bad-ticket"));
    auto lock = lock_signin_store(store);
    if (!lock) return std::unexpected(lock.error());
    return redeem_and_store(store, ticket);
}

void log_outcome(std::string_view flow, const std::expected<bool, SigninFailure>& result) {
    std::string message(flow);
    message += ": ";
    if (result) {
        message += "shared record written";
    } else {
        // Only the error code is logged, never the token or ticket.
        message += result.error().code();
    }
    signin_log(message);
}

}  // namespace

StoreLock::StoreLock(DeviceLock lock, SigninStore& store) : lock_(std::move(lock)), store_(&store) {
    // One point in time for all the locked work: what one request uses up is missing from the next
    // and from the vault. The store must outlive this object, which keeps a pointer to it.
    const auto deadline = std::chrono::steady_clock::now() + locked_work_limit;
    store_->client.set_deadline(deadline);
    store_->vault_limits.deadline = deadline;
}

// The source loses its store pointer, so its destructor leaves alone the deadlines that the new
// owner still needs.
StoreLock::StoreLock(StoreLock&& other) noexcept
    : lock_(std::move(other.lock_)), store_(std::exchange(other.store_, nullptr)) {}

// The deadlines go first; lock_ is a member and is released after this body has run.
StoreLock::~StoreLock() {
    if (store_ == nullptr) return;
    store_->client.set_deadline(std::nullopt);
    store_->vault_limits.deadline.reset();
}

std::expected<StoreLock, SigninFailure> lock_signin_store(SigninStore& store) {
    auto lock = acquire_device_lock(store.folder, store.lock_timeout);
    if (!lock) return std::unexpected(SigninFailure::busy());
    return StoreLock(std::move(*lock), store);
}

bool shared_signin_enabled() {
    const char* value = std::getenv("KAVRO_SHARED_SIGNIN");
    // Sign-in is on by default: only "0", with or without white space around it, turns it off.
    if (value == nullptr || !platform::is_valid_utf8(value)) return true;
    return platform::trim_white_space(value) != "0";
}

SigninFailure SigninFailure::from(SigninNetError error) {
    switch (error) {
        case SigninNetError::refused:
            return refused();
        case SigninNetError::unavailable:
            return with_code("unavailable");
        case SigninNetError::bad_reply:
            return with_code("bad-reply");
    }
    return with_code("unavailable");
}

std::expected<bool, SigninFailure> signin_mint_task(const std::filesystem::path& folder,
                                                    std::string_view access_token) {
    SigninStore store = make_signin_store(folder);
    const auto result = mint(store, access_token);  // the lock ends inside, before the log line
    log_outcome("mint", result);
    return result;
}

std::expected<bool, SigninFailure> signin_adopt_task(const std::filesystem::path& folder,
                                                     std::string_view ticket) {
    SigninStore store = make_signin_store(folder);
    const auto result = adopt(store, ticket);
    log_outcome("adopt", result);
    return result;
}

std::expected<bool, SigninFailure> signin_forget_task(const std::filesystem::path& folder) {
    SigninStore store = make_signin_store(folder);
    const auto result = signout_shared(store);
    if (!result) {
        signin_log(std::string("forget: ") + std::string(result.error().code()));
    } else {
        signin_log(*result ? "forget: record removed" : "forget: no record");
    }
    return result;
}

// Returns whether a record was there. The order matters: the refresh token has to be read before
// the record is deleted, and the sign-out time is written only after the deletion succeeded.
std::expected<bool, SigninFailure> signout_shared(SigninStore& store) {
    auto lock = lock_signin_store(store);
    if (!lock) return std::unexpected(lock.error());
    auto record = read_shared_record(store);
    if (!record) return std::unexpected(SigninFailure::no_vault());
    const bool removed = record->has_value();
    // Best effort: the local record goes even when the service cannot be reached.
    if (removed) logout_session(store.client, (*record)->refresh_token);
    if (!vault_delete(store)) return std::unexpected(SigninFailure::no_vault());
    (void)prepare_signin_dir(store.folder);
    // An absent or unreadable marker reads as 0.
    const TimeMillis previous = read_signed_out_at(store.folder);
    // The time must grow with every sign-out even if the clock went back: previous 5000 and a
    // clock at 4000 give 5001. At the largest value it stays put, since adding 1 would overflow.
    const TimeMillis next =
        previous == std::numeric_limits<TimeMillis>::max() ? previous : std::max(now_millis(), previous + 1);
    (void)write_signed_out_at(store.folder, next);
    return removed;
}

}  // namespace kavro::signin
