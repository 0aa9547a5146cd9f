/*
 * Talks to the sign-in service: each operation builds a small JSON body, sends it through
 * post_json and turns the reply into a value or a SigninNetError. One curl handle per client is
 * reused for its requests, guarded by a mutex. During a request the curl callbacks share a
 * Transfer on the stack of post_json: the header callback records the final status and stops
 * redirects that leave the service's origin, the body callback collects a bounded body, and the
 * progress callback enforces the time-outs. read_json_reply then sorts status, completeness and
 * syntax into the error kinds.
 */
#include "kavro/signin/net/signin_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "kavro/build_config.h"
#include "platform/escape.h"
#include "platform/text.h"

namespace kavro::signin {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* user_agent = "KavroDesktop-Signin/0.1.0";

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

// Text handed out by curl_url_get belongs to the caller and must go back through curl_free.
struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};

// Scheme, host and port (the scheme's default when none is written), lowercase; nullopt when the address
// lacks one of them.
std::optional<std::string> origin_of(CURLU* url) {
    std::string origin;
    for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        if (curl_url_get(url, part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return std::nullopt;
        const std::unique_ptr<char, CurlTextFree> owned(text);
        origin += platform::ascii_lowercase(text);
        // The line feed keeps the parts apart, so that no two different origins run together into
        // the same text.
        origin += '\n';
    }
    return origin;
}

std::optional<std::string> origin_of_address(const char* address) {
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address, 0) != CURLUE_OK) return std::nullopt;
    return origin_of(url.get());
}

// The origin of location (absolute, or relative to the address it came from), as libcurl resolves it when it
// follows the redirect.
std::optional<std::string> redirect_origin(const char* from, const std::string& location) {
    UrlHandle url(curl_url());
    // Setting a URL on a handle that already holds one resolves a relative address against it,
    // which is why from goes in first.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, from, 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    return origin_of(url.get());
}

// The state of one request, shared by post_json and the three callbacks. It lives on the stack of
// post_json, which takes its address off the curl handle before returning.
struct Transfer {
    Clock::time_point started;
    // Set at the end of the headers of a response with status 200 or more; while it is empty the
    // head time-out applies, afterwards the body time-out.
    std::optional<Clock::time_point> head_done;
    std::chrono::milliseconds head_timeout{};
    std::chrono::milliseconds body_timeout{};
    std::optional<std::chrono::milliseconds> total_timeout;
    std::optional<std::string> service_origin;  // the base address's
    ReplyBody reply_body = ReplyBody::read;
    bool redirect_follows = false;  // the response under way is a redirect that will be followed
    // Stays 0 until a response's headers have ended, so a body can never be accepted before its
    // status is known.
    long status = 0;
    std::string body;
    CURL* handle = nullptr;
};

constexpr std::string_view location_name = "location:";

// Whether the header line is the Location of a 3xx response: only such a one is ever followed.
bool is_redirect_location(const Transfer& transfer, std::string_view line) {
    if (line.size() < location_name.size() ||
        platform::ascii_lowercase(line.substr(0, location_name.size())) != location_name) {
        return false;
    }
    long status = 0;
    // Curl has parsed the status line by the time it hands over the headers that follow, so the
    // code belongs to this response.
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    return status >= 300 && status <= 399;
}

// Whether the header line is a redirect's Location that leads away from the sign-in service's origin.
bool leads_elsewhere(const Transfer& transfer, std::string_view line) {
    if (!is_redirect_location(transfer, line)) return false;
    std::string_view value = line.substr(location_name.size());
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    // Strips the blanks and the line end: "Location: /next\r\n" leaves "/next". A blank value
    // becomes empty text.
    value = first == std::string_view::npos ? std::string_view() : value.substr(first, last - first + 1);
    const std::string location(value);
    char* from = nullptr;
    curl_easy_getinfo(transfer.handle, CURLINFO_EFFECTIVE_URL, &from);
    // With nothing to compare against, the redirect counts as leading away.
    if (from == nullptr || !transfer.service_origin) return true;
    // An address that cannot be resolved gives nullopt, which differs from the known origin and so
    // stops the redirect as well.
    return redirect_origin(from, location) != transfer.service_origin;
}

// Curl calls this once per header line, for every response of a redirect chain. Returning anything
// but the full length makes curl abort the transfer; post_json then decides from head_done whether
// a reply had arrived.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // The status line opens each response, so the marks left by the one before are cleared here.
    if (line.starts_with("HTTP/")) {
        transfer->head_done.reset();  // a new response begins (after a redirect or an interim reply)
        transfer->redirect_follows = false;
    } else if (leads_elsewhere(*transfer, line)) {
        // The request's body and headers carry tokens: they go to the sign-in service's origin only. Ending
        // here leaves no reply, as a service that cannot be reached does.
        return 0;
    } else if (is_redirect_location(*transfer, line)) {
        // Noted so that the blank line below does not end a skipped-body request at the redirect
        // instead of at its final response.
        transfer->redirect_follows = true;
    } else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
        // Interim replies such as 100 end with a blank line too, but must not count as the head of
        // the answer.
        if (status >= 200) {
            transfer->status = status;
            transfer->head_done = Clock::now();
            // The final status and headers are all that is wanted: end before the body.
            if (transfer->reply_body == ReplyBody::skipped && !transfer->redirect_follows) return 0;
        }
    }
    return size * count;
}

// Returning 0 for a non-empty block aborts the transfer. The status and head_done stay recorded,
// so post_json still returns a reply, with body_complete false.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // The body of a reply outside 200..299 is never read: end the transfer.
    if (transfer->status < 200 || transfer->status > 299) return 0;
    // No reply of the service comes near this; a longer one ends here, incomplete.
    if (size * count > reply_body_limit - transfer->body.size()) return 0;
    // The check above lets the body grow to reply_body_limit at most, so its subtraction cannot
    // wrap round.
    transfer->body.append(data, size * count);
    return size * count;
}

// Curl calls this repeatedly while a transfer runs, also when no data moves; a non-zero return
// aborts it. The body time-out starts at the end of the headers: with 8 seconds for each, a head
// that arrives after 3 seconds leaves the body until second 11.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    const auto now = Clock::now();
    // The total limit comes first, as it holds in either phase.
    if (transfer->total_timeout && now - transfer->started >= *transfer->total_timeout) return 1;
    if (!transfer->head_done) return now - transfer->started >= transfer->head_timeout ? 1 : 0;
    return now - *transfer->head_done >= transfer->body_timeout ? 1 : 0;
}

// Each option is set only if the ones before it succeeded. On false the handle may be half
// configured, and build_client resets it.
bool apply_settings(CURL* handle, const ClientSettings& settings) {
    bool ok = true;
    if (settings.user_agent)
        ok = ok && curl_easy_setopt(handle, CURLOPT_USERAGENT, settings.user_agent->c_str()) == CURLE_OK;
    if (settings.connect_timeout) {
        ok = ok && curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                                    static_cast<long>(settings.connect_timeout->count())) == CURLE_OK;
    }
    // Keeps curl from using signals for its time-outs, which would be unsafe in a process with
    // several threads.
    ok = ok && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L) == CURLE_OK;
    // Follow redirects as a browser-like client does, but only to https and, through the header callback,
    // only within the sign-in service's origin: a body carries tokens.
    ok = ok && curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    return ok;
}

// Makes the handle and its matching settings; the head, body and total limits are not curl options
// here but are copied into each Transfer by post_json. Throws when curl gives no handle.
SigninClient build_client(std::string base_address) {
    // Once per process, before the first handle, whichever thread gets here first.
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* handle = curl_easy_init();
    if (handle == nullptr) throw std::runtime_error("Client::new() failed: no HTTP handle could be made");
    // User agent, then 4 seconds to connect, 8 for the head and 8 for the body; no total limit is
    // set.
    ClientSettings settings{std::move(base_address), user_agent, std::chrono::seconds(4),
                            std::chrono::seconds(8), std::chrono::seconds(8)};
    if (!apply_settings(handle, settings)) {
        // The plain default client: no user agent, no connect time-out, 30 seconds in all.
        curl_easy_reset(handle);
        settings.user_agent.reset();
        settings.connect_timeout.reset();
        settings.head_timeout = std::chrono::seconds(30);
        settings.body_timeout = std::chrono::seconds(30);
        settings.total_timeout = std::chrono::seconds(30);
        // The reset cleared this option with the others, so it is set again.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    }
    // The client takes over the handle and frees it in its destructor.
    return SigninClient(std::move(settings), handle);
}

// Writes the members in the order given and without white space, for example {"ticket":"abc"}. All
// values are strings; names are not checked for duplicates.
std::string compact_body(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
    std::string body = "{";
    for (const auto& [name, value] : members) {
        // A length above 1 means that a member already follows the opening brace.
        if (body.size() > 1) body += ',';
        platform::append_json_string(body, name);
        body += ':';
        platform::append_json_string(body, value);
    }
    body += '}';
    return body;
}

// The pointer leads into value and is valid only while value lives unchanged. Null stands for a
// non-object, a missing member and a member of another type alike.
const nlohmann::json* string_member(const nlohmann::json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(name);
    if (found == value.end() || !found->is_string()) return nullptr;
    return &*found;
}

}  // namespace

std::string_view signin_net_error_code(SigninNetError error) {
    switch (error) {
        case SigninNetError::refused:
            return "refused";
        case SigninNetError::unavailable:
            return "unavailable";
        case SigninNetError::bad_reply:
            return "bad-reply";
    }
    // Reached only by a value outside the enumerators.
    return "unavailable";
}

// Takes ownership of handle. The mutex is held by pointer because std::mutex itself cannot be
// moved, while the client can.
SigninClient::SigninClient(ClientSettings settings, void* handle)
    : settings_(std::move(settings)), handle_(handle), mutex_(std::make_unique<std::mutex>()) {}

// The source is left with neither handle nor mutex: it may be destroyed or assigned to, but
// set_deadline and post_json would dereference the null mutex. Moving takes no lock, so no other
// thread may be using the source.
SigninClient::SigninClient(SigninClient&& other) noexcept
    : settings_(std::move(other.settings_)),
      deadline_(other.deadline_),
      handle_(std::exchange(other.handle_, nullptr)),
      mutex_(std::move(other.mutex_)) {}

SigninClient& SigninClient::operator=(SigninClient&& other) noexcept {
    if (this != &other) {
        // The old handle is freed before it is overwritten; the self-assignment test above keeps a
        // client from freeing its own.
        if (handle_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(handle_));
        settings_ = std::move(other.settings_);
        deadline_ = other.deadline_;
        handle_ = std::exchange(other.handle_, nullptr);
        mutex_ = std::move(other.mutex_);
    }
    return *this;
}

SigninClient::~SigninClient() {
    if (handle_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

void SigninClient::set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
    // The same mutex is held for the whole of post_json, so a new deadline waits for a running
    // request and applies from the next one.
    std::lock_guard lock(*mutex_);
    deadline_ = deadline;
}

// Sends one POST and waits for it, one request at a time per client. nullopt means that no usable
// answer came: nothing sent, no complete final head, or the deadline passed. Once a head has
// arrived, an aborted or broken body still gives a reply, marked incomplete.
std::optional<HttpReply> SigninClient::post_json(std::string_view path, const std::string& body,
                                                 std::optional<std::string_view> authorization,
                                                 ReplyBody reply_body) {
    // A line break in the value would end the header early and let the rest count as further
    // headers.
    if (authorization && !is_header_value_text(*authorization)) return std::nullopt;  // never sent
    std::lock_guard lock(*mutex_);
    // The deadline bounds the whole request on top of its own time-outs; curl's own total time-out keeps to
    // it exactly. A request that would start past it is not sent.
    long deadline_ms = 0;
    if (deadline_) {
        // Rounded up, because 0 would mean "no limit" to curl: 0.3 milliseconds left become 1.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        deadline_ms = static_cast<long>(left.count());
    }
    auto* handle = static_cast<CURL*>(handle_);
    const std::string address = settings_.base_address + std::string(path);

    // Curl keeps only the pointer to this list, so it must outlive the transfer and is freed after
    // it.
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip for larger bodies
    std::string authorization_line;
    if (authorization) {
        authorization_line = "Authorization: ";
        authorization_line += *authorization;
        headers = curl_slist_append(headers, authorization_line.c_str());
    }
    Transfer transfer;
    transfer.started = Clock::now();
    transfer.head_timeout = settings_.head_timeout;
    transfer.body_timeout = settings_.body_timeout;
    transfer.total_timeout = settings_.total_timeout;
    // Taken from the base address and not from the full one, so the path has no part in the
    // comparison.
    transfer.service_origin = origin_of_address(settings_.base_address.c_str());
    transfer.handle = handle;
    transfer.reply_body = reply_body;

    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // CURLOPT_POSTFIELDS does not copy: body must stay alive and unchanged until the transfer
    // ends. The size is set separately, so the length does not depend on a terminating null.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // Progress is off by default, and on_progress, which enforces the time-outs, would then never
    // be called.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Set on each request, also when it is 0: the handle is reused and would otherwise keep the
    // limit of an earlier request.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, deadline_ms);

    // An error here need not mean failure, as the callbacks abort on purpose for skipped, unwanted
    // or oversized bodies.
    const CURLcode result = curl_easy_perform(handle);

    // Nothing of this request stays on the handle: the header list and the body are freed below.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, nullptr);
    curl_slist_free_all(headers);

    // Covers connection failures, head time-outs and redirects refused by on_header.
    if (!transfer.head_done) return std::nullopt;
    // Cut by the deadline: the service counts as not having answered, whatever had arrived.
    if (result != CURLE_OK && deadline_ && Clock::now() >= *deadline_) return std::nullopt;
    HttpReply reply;
    reply.status = transfer.status;
    // False also for a skipped body, where only the status is meaningful.
    reply.body_complete = result == CURLE_OK;
    reply.body = std::move(transfer.body);
    return reply;
}

SigninClient new_signin_client() {
    return build_client(std::string(build::web_origin));
}

SigninClient new_signin_client_for(std::string base_address) {
    return build_client(std::move(base_address));
}

// Accepts a tab, bytes from 0x80 up and empty text; refuses the other control characters, line
// breaks among them.
bool is_header_value_text(std::string_view text) {
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
    }
    return true;
}

// The status is judged before the body, so a 401 with a broken body is still refused, and a 500 is
// unavailable whatever it carries.
std::expected<nlohmann::json, SigninNetError> read_json_reply(const HttpReply& reply) {
    if (reply.status == 401 || reply.status == 403) return std::unexpected(SigninNetError::refused);
    if (reply.status < 200 || reply.status > 299) return std::unexpected(SigninNetError::unavailable);
    if (!reply.body_complete) return std::unexpected(SigninNetError::bad_reply);
    // Only white space may stand around the value; the parser below would skip a byte order mark.
    if (reply.body.starts_with("\xEF\xBB\xBF")) return std::unexpected(SigninNetError::bad_reply);
    // The last argument turns exceptions off; a syntax error comes back as a discarded value
    // instead.
    nlohmann::json value = nlohmann::json::parse(reply.body, nullptr, false);
    if (value.is_discarded()) return std::unexpected(SigninNetError::bad_reply);
    return value;
}

// First step of a sign-in from an access token: the service exchanges it for a ticket, which
// redeem_ticket can turn into a session.
std::expected<std::string, SigninNetError> mint_ticket(SigninClient& client, std::string_view access_token) {
    std::string authorization = "Bearer ";
    authorization += access_token;
    auto reply =
        client.post_json("/api/sso/ticket", compact_body({{"panel", "zivo-desktop"}}), authorization);
    if (!reply) return std::unexpected(SigninNetError::unavailable);
    auto value = read_json_reply(*reply);
    if (!value) return std::unexpected(value.error());
    const nlohmann::json* ticket = string_member(*value, "ticket");
    // A ticket shorter than 16 bytes is taken as a malformed reply.
    if (ticket == nullptr || ticket->get_ref<const std::string&>().size() < 16) {
        return std::unexpected(SigninNetError::bad_reply);
    }
    return ticket->get<std::string>();
}

std::expected<ClientSession, SigninNetError> redeem_ticket(SigninClient& client, std::string_view ticket) {
    auto reply =
        client.post_json("/api/sso/client-session", compact_body({{"ticket", ticket}}), std::nullopt);
    if (!reply) return std::unexpected(SigninNetError::unavailable);
    auto value = read_json_reply(*reply);
    if (!value) return std::unexpected(value.error());
    const nlohmann::json* id = nullptr;
    if (value->is_object()) {
        const auto user = value->find("user");
        // string_member returns null when "user" is not an object, so that case needs no test of
        // its own.
        if (user != value->end()) id = string_member(*user, "id");
    }
    const nlohmann::json* token = string_member(*value, "token");
    const nlohmann::json* refresh = string_member(*value, "refreshToken");
    // The user id must not be empty, but the tokens are only checked to be strings;
    // make_shared_record applies the stricter rules before anything is stored.
    if (id == nullptr || id->get_ref<const std::string&>().empty() || token == nullptr ||
        refresh == nullptr) {
        return std::unexpected(SigninNetError::bad_reply);
    }
    return ClientSession{id->get<std::string>(), token->get<std::string>(), refresh->get<std::string>()};
}

// Both tokens must be in the reply: the result replaces the pair, so one without a refresh token
// counts as a bad reply.
std::expected<RefreshedSession, SigninNetError> refresh_session(SigninClient& client,
                                                                std::string_view refresh_token) {
    auto reply =
        client.post_json("/api/auth/refresh", compact_body({{"refreshToken", refresh_token}}), std::nullopt);
    if (!reply) return std::unexpected(SigninNetError::unavailable);
    auto value = read_json_reply(*reply);
    if (!value) return std::unexpected(value.error());
    const nlohmann::json* token = string_member(*value, "token");
    const nlohmann::json* refresh = string_member(*value, "refreshToken");
    if (token == nullptr || refresh == nullptr) return std::unexpected(SigninNetError::bad_reply);
    return RefreshedSession{token->get<std::string>(), refresh->get<std::string>()};
}

// Reports nothing: a failed request looks the same to the caller as a successful one. Only the
// head of the answer is awaited.
void logout_session(SigninClient& client, std::string_view refresh_token) {
    // Written by hand because compact_body produces string values only, and "everywhere" is a
    // boolean.
    std::string body = "{\"everywhere\":true,\"refreshToken\":";
    platform::append_json_string(body, refresh_token);
    body += '}';
    (void)client.post_json("/api/auth/logout", body, std::nullopt, ReplyBody::skipped);
}

}  // namespace kavro::signin
