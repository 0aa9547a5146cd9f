// The operations that change the shared sign-in: mint, adopt, forget (sign-out), and the on/off switch.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "kavro/signin/device_lock.h"
#include "kavro/signin/net/signin_client.h"
#include "kavro/signin/store.h"

namespace kavro::signin {

// KAVRO_SHARED_SIGNIN, trimmed of Unicode white space, equal to "0" turns it off; read at every call.
bool shared_signin_enabled();

class SigninFailure {
  public:
    enum class Kind { busy, refused, no_vault, code };

    static SigninFailure busy() { return SigninFailure(Kind::busy, "busy"); }
    static SigninFailure refused() { return SigninFailure(Kind::refused, "refused"); }
    static SigninFailure no_vault() { return SigninFailure(Kind::no_vault, "no-vault"); }
    // code: "bad-token", "bad-ticket", "unavailable" or "bad-reply". Only a literal will do: the failure
    // keeps a view of it.
    template <std::size_t N>
    static SigninFailure with_code(const char (&code)[N]) {
        return SigninFailure(Kind::code, std::string_view(code, N - 1));
    }
    static SigninFailure from(SigninNetError error);

    Kind kind() const { return kind_; }
    // "busy", "refused", "no-vault" or the carried code.
    std::string_view code() const { return code_; }

    friend bool operator==(const SigninFailure&, const SigninFailure&) = default;

  private:
    SigninFailure(Kind kind, std::string_view code) : kind_(kind), code_(code) {}
    Kind kind_;
    std::string_view code_;  // always one of the fixed texts above
};

// The device lock held for one store handle's change of the shared sign-in. While it lives, every request of
// the store's client and every call of the credential store ends by `locked_work_limit` after the lock was
// taken (a request cut by it fails as the service being unavailable does, a store call as the store being
// unavailable does); ending it lifts that deadline and removes the lock file.
class StoreLock {
  public:
    StoreLock(DeviceLock lock, SigninStore& store);
    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&&) = delete;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();

  private:
    DeviceLock lock_;
    SigninStore* store_;
};

// Takes the device lock with the store's folder and time-out; any failure of it is busy.
std::expected<StoreLock, SigninFailure> lock_signin_store(SigninStore& store);

// Blocking flows; each writes its own log line. When not even a plain HTTP client can be made (see
// new_signin_client), the flow ends by throwing std::runtime_error("Client::new() ..."): the blocking task
// fails, and its caller answers "worker".
std::expected<bool, SigninFailure> signin_mint_task(const std::filesystem::path& folder,
                                                    std::string_view access_token);
std::expected<bool, SigninFailure> signin_adopt_task(const std::filesystem::path& folder,
                                                     std::string_view ticket);
std::expected<bool, SigninFailure> signin_forget_task(const std::filesystem::path& folder);

// Sign-out under the device lock: logout call when a valid record exists, delete, new marker. Returns whether
// a valid record was removed; fails only with busy or no-vault. Writes no log line.
std::expected<bool, SigninFailure> signout_shared(SigninStore& store);

}  // namespace kavro::signin
