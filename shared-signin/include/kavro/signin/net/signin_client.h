// Blocking client of the platform's sign-in service (HTTPS, libcurl).
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavro::signin {

enum class SigninNetError {
    refused,      // 401 or 403
    unavailable,  // not sent, no reply, or another status outside 200..299
    bad_reply,    // a 2xx reply whose body is late, too long, not JSON, or lacks what the call needs
};

// "refused", "unavailable" or "bad-reply".
std::string_view signin_net_error_code(SigninNetError error);

struct ClientSession {
    std::string user_id;  // not empty
    std::string access_token;
    std::string refresh_token;
};

struct RefreshedSession {
    std::string access_token;
    std::string refresh_token;
};

struct ClientSettings {
    std::string base_address;  // the platform's web origin, no trailing "/"
    std::optional<std::string> user_agent;
    std::optional<std::chrono::milliseconds> connect_timeout;
    std::chrono::milliseconds head_timeout;  // from sending until status and headers have arrived
    std::chrono::milliseconds body_timeout;  // reading the body, from the end of the headers
    std::optional<std::chrono::milliseconds> total_timeout = {};  // the whole request (the plain client)
};

// The longest reply body read; the service's replies are a few hundred bytes.
inline constexpr std::size_t reply_body_limit = std::size_t{1} << 20;

// A received reply. The body of a reply outside 200..299 is not read.
struct HttpReply {
    long status = 0;
    std::string body;
    bool body_complete = false;  // false: the body failed to arrive, came too late, or was too long
};

// Whether a request reads its reply's body, or ends once the final status and headers have arrived.
enum class ReplyBody { read, skipped };

// One libcurl handle behind a mutex, so the client may be shared between threads.
class SigninClient {
  public:
    SigninClient(ClientSettings settings, void* handle);
    SigninClient(SigninClient&&) noexcept;
    SigninClient& operator=(SigninClient&&) noexcept;
    ~SigninClient();

    const ClientSettings& settings() const { return settings_; }

    // From now on every request ends by the deadline, on top of its own time-outs; nullopt lifts it. A
    // request that would start past the deadline is not sent, and one cut by it gets no reply.
    void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline);

    // POSTs the JSON body to the base address + path. nullopt: no reply's head arrived (or not sent, or cut
    // by the deadline, or redirected away from the base address's origin). With the body skipped, the reply
    // has none and counts as incomplete.
    std::optional<HttpReply> post_json(std::string_view path, const std::string& body,
                                       std::optional<std::string_view> authorization,
                                       ReplyBody reply_body = ReplyBody::read);

  private:
    ClientSettings settings_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    void* handle_ = nullptr;  // CURL*
    std::unique_ptr<std::mutex> mutex_;
};

// The sign-in client: user agent "KavroDesktop-Signin/0.1.0", 4 s connect, 8 s to the reply's head, 8 s for
// the body, at most 1 MiB of body, redirects followed only within the base address's origin. When those
// settings cannot be applied, a plain client (30 s in all) is used instead. When not even a handle can be
// made, throws std::runtime_error("Client::new() ..."): the calling task's fatal end, which the blocking-task
// boundary of the runtime and the command-line modes (exit code 101) catch.
SigninClient new_signin_client();

// The same settings against another base address (tests of the client alone).
SigninClient new_signin_client_for(std::string base_address);

std::expected<std::string, SigninNetError> mint_ticket(SigninClient& client, std::string_view access_token);
std::expected<ClientSession, SigninNetError> redeem_ticket(SigninClient& client, std::string_view ticket);
std::expected<RefreshedSession, SigninNetError> refresh_session(SigninClient& client,
                                                                std::string_view refresh_token);
// Best effort: nothing of the outcome reaches the caller, and the reply's body is never waited for.
void logout_session(SigninClient& client, std::string_view refresh_token);

// 401/403: refused; 2xx: the body as one JSON value, else bad-reply; anything else: unavailable.
std::expected<nlohmann::json, SigninNetError> read_json_reply(const HttpReply& reply);

// Whether the text may stand in a header value: no control character but tab, no DEL.
bool is_header_value_text(std::string_view text);

}  // namespace kavro::signin
