// The basic URL parser state machine (no URL given, no state override).
//
// The machine runs over UTF-8 bytes: every decision it takes is on an ASCII character, and every non-ASCII
// code point is either percent-encoded byte by byte or handed to the host parser whole.
#include "platform/text.h"
#include "platform/url/internal.h"
#include "platform/url/url.h"

namespace kavro::url {
namespace {

using detail::EncodeSet;
using detail::is_ascii_alpha;
using detail::is_ascii_digit;

// Lies outside the 0 to 255 that at() returns for real bytes.
constexpr int eof = -1;

// What the parser expects at the current byte. A state that meets a byte belonging to the next
// state switches state_ and steps pointer_ back, so that the same byte is read again there.
enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

bool is_c0_control_or_space(char c) {
    // Without the cast, a signed char would make non-ASCII bytes negative and they would be
    // trimmed as controls.
    return static_cast<unsigned char>(c) <= 0x20;
}

// Accepts both "C:" and "C|"; path() turns the second form into the first when it stores the
// segment.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// The pair must be a whole segment: "C:/x" and "C:?q" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Only a is lowered, so b must be passed in lowercase.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (detail::ascii_lower(a[i]) != b[i]) return false;
    }
    return true;
}

bool is_single_dot_segment(std::string_view s) {
    return s == "." || equals_ignoring_case(s, "%2e");
}

// path() calls this on text that is already percent-encoded. The path set leaves '%' alone, so a
// "%2E" from the input arrives unchanged and counts as a dot.
bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

void shorten_path(Url& url) {
    // A file path never climbs above its drive: with only "C:" left, ".." changes nothing.
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0]))
        return;
    if (!url.path.empty()) url.path.pop_back();
}

// Drops leading and trailing C0 controls and spaces, and every tab and newline.
std::string clean_input(std::string_view raw) {
    std::size_t begin = 0;
    std::size_t end = raw.size();
    while (begin < end && is_c0_control_or_space(raw[begin])) ++begin;
    while (end > begin && is_c0_control_or_space(raw[end - 1])) --end;
    std::string out;
    out.reserve(end - begin);
    // Runs after the trimming and covers the inside too, so a scheme broken by a newline is joined
    // again.
    for (std::size_t i = begin; i < end; ++i) {
        const char c = raw[i];
        if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    }
    // Only input that is not valid UTF-8 goes through the lossy decoder.
    return platform::is_valid_utf8(out) ? out : platform::decode_utf8_lossy(out);
}

// Holds one parse. run() feeds bytes to step(), whose handlers fill url_, gather unfinished text
// in buffer_ and steer through state_ and pointer_. Use an object for a single run: url_ is moved
// out at the end and the flags are not reset. base_ is borrowed and must stay alive during the
// run.
class Parser {
  public:
    Parser(std::string_view input, const Url* base) : input_(clean_input(input)), base_(base) {}

    std::optional<Url> run() {
        buffer_.reserve(input_.size());
        // The loop has no end condition because the position after the last byte must be stepped
        // too: eof is what completes a pending host, port, path or query.
        for (pointer_ = 0;; ++pointer_) {
            const int c = at(pointer_);
            if (!step(c)) return std::nullopt;
            // Tested after the step, since a handler may have moved pointer_ back from the end so
            // that the next state sees eof as well. pointer_ can be -1 here, which is why it is
            // signed.
            if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
        }
        return std::move(url_);
    }

  private:
    int at(std::ptrdiff_t index) const {
        if (index < 0 || index >= static_cast<std::ptrdiff_t>(input_.size())) return eof;
        return static_cast<unsigned char>(input_[static_cast<std::size_t>(index)]);
    }
    // The bytes after the current one, for lookahead. At the last byte or at eof this is empty.
    std::string_view remaining() const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next >= input_.size() ? std::string_view{} : std::string_view(input_).substr(next);
    }
    // Like remaining(), but includes the current byte.
    std::string_view from_pointer() const {
        const auto here = static_cast<std::size_t>(pointer_);
        return here >= input_.size() ? std::string_view{} : std::string_view(input_).substr(here);
    }
    // Reads url_.scheme, so the answer counts only once the scheme has been set or copied from the
    // base.
    bool special() const { return is_special_scheme(url_.scheme); }
    void begin_query() {
        url_.query.emplace();
        state_ = State::query;
    }
    void begin_fragment() {
        url_.fragment.emplace();
        state_ = State::fragment;
    }
    bool is_special_backslash(int c) const { return c == '\\' && special(); }

    // One step of the machine for the code point c; false is failure.
    bool step(int c) {
        switch (state_) {
            case State::scheme_start:
                return scheme_start(c);
            case State::scheme:
                return scheme(c);
            case State::no_scheme:
                return no_scheme(c);
            case State::special_relative_or_authority:
                // The scheme equals that of the base, so only "//" makes the input absolute;
                // "http:x" against an http base is resolved as a relative reference.
                if (c == '/' && remaining().starts_with('/')) {
                    state_ = State::special_authority_ignore_slashes;
                    ++pointer_;
                } else {
                    state_ = State::relative;
                    --pointer_;
                }
                return true;
            case State::path_or_authority:
                // scheme() has already consumed the first slash. A second one opens an authority,
                // otherwise this byte belongs to the path.
                if (c == '/') {
                    state_ = State::authority;
                } else {
                    state_ = State::path;
                    --pointer_;
                }
                return true;
            case State::relative:
                relative(c);
                return true;
            case State::relative_slash:
                relative_slash(c);
                return true;
            case State::special_authority_slashes:
                state_ = State::special_authority_ignore_slashes;
                if (c == '/' && remaining().starts_with('/')) {
                    ++pointer_;
                } else {
                    --pointer_;
                }
                return true;
            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state_ = State::authority;
                    --pointer_;
                }
                return true;
            case State::authority:
                return authority(c);
            case State::host:
                return host(c);
            case State::port:
                return port(c);
            case State::file:
                file(c);
                return true;
            case State::file_slash:
                file_slash(c);
                return true;
            case State::file_host:
                return file_host(c);
            case State::path_start:
                path_start(c);
                return true;
            case State::path:
                path(c);
                return true;
            case State::opaque_path:
                opaque_path(c);
                return true;
            case State::query:
                query(c);
                return true;
            case State::fragment:
                if (c != eof)
                    detail::percent_encode_append(*url_.fragment, static_cast<char>(c), EncodeSet::fragment);
                return true;
        }
        return false;
    }

    bool scheme_start(int c) {
        if (is_ascii_alpha(c)) {
            buffer_.push_back(detail::ascii_lower(static_cast<char>(c)));
            state_ = State::scheme;
        } else {
            state_ = State::no_scheme;
            --pointer_;
        }
        return true;
    }

    bool scheme(int c) {
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
            buffer_.push_back(detail::ascii_lower(static_cast<char>(c)));
            return true;
        }
        if (c == ':') {
            url_.scheme = std::move(buffer_);
            // A moved-from string has unspecified content, and buffer_ must be empty for the next
            // part.
            buffer_.clear();
            // Has to come before the special() tests, because "file" is special too but has its
            // own states.
            if (url_.scheme == "file") {
                state_ = State::file;
            } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
                state_ = State::special_relative_or_authority;
            } else if (special()) {
                state_ = State::special_authority_slashes;
            } else if (remaining().starts_with('/')) {
                state_ = State::path_or_authority;
                ++pointer_;
            } else {
                // Neither special nor followed by a slash, as in "mailto:x": the path is one plain
                // string, and opaque_path() relies on path[0] existing.
                url_.has_opaque_path = true;
                url_.path.assign(1, std::string());
                state_ = State::opaque_path;
            }
            return true;
        }
        // The text had no colon where a scheme would end, as in "foo/bar", so it is reread from
        // the start as a relative reference. The loop increment turns -1 into 0.
        buffer_.clear();
        state_ = State::no_scheme;
        pointer_ = -1;
        return true;
    }

    bool no_scheme(int c) {
        // A relative reference needs a base, and a base with an opaque path can only have its
        // fragment replaced.
        if (base_ == nullptr || (base_->has_opaque_path && c != '#')) return false;
        if (base_->has_opaque_path && c == '#') {
            url_.scheme = base_->scheme;
            url_.has_opaque_path = true;
            url_.path = base_->path;
            url_.query = base_->query;
            begin_fragment();
        } else if (base_->scheme != "file") {
            state_ = State::relative;
            --pointer_;
        } else {
            state_ = State::file;
            --pointer_;
        }
        return true;
    }

    void copy_authority_from_base() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }

    void relative(int c) {
        // Must be set before the backslash test, which depends on the scheme.
        url_.scheme = base_->scheme;
        if (c == '/' || is_special_backslash(c)) {
            state_ = State::relative_slash;
            return;
        }
        copy_authority_from_base();
        // Path and query are inherited first and then cut back, so an empty reference keeps both,
        // and "?x" keeps the path but replaces the query.
        url_.path = base_->path;
        url_.query = base_->query;
        if (c == '?') {
            begin_query();
        } else if (c == '#') {
            begin_fragment();
        } else if (c != eof) {
            url_.query.reset();
            // Drops the last segment of the base path: "c" against "/a/b" gives "/a/c".
            shorten_path(url_);
            state_ = State::path;
            --pointer_;
        }
    }

    void relative_slash(int c) {
        // Two slashes bring a new authority. With one slash, the authority of the base is kept and
        // the path starts empty.
        if (special() && (c == '/' || c == '\\')) {
            state_ = State::special_authority_ignore_slashes;
        } else if (c == '/') {
            state_ = State::authority;
        } else {
            copy_authority_from_base();
            state_ = State::path;
            --pointer_;
        }
    }

    bool authority(int c) {
        if (c == '@') {
            // An earlier '@' turns out to belong to the credentials, so it is put back in encoded
            // form: "a@b@h" gives the username "a%40b" and the host "h".
            if (at_sign_seen_) buffer_.insert(0, "%40");
            at_sign_seen_ = true;
            for (char byte : buffer_) {
                // Only the first colon separates username from password; later ones are encoded
                // into the password. The flag is a member because credentials may be processed in
                // several rounds, one per '@'.
                if (byte == ':' && !password_token_seen_) {
                    password_token_seen_ = true;
                    continue;
                }
                detail::percent_encode_append(password_token_seen_ ? url_.password : url_.username, byte,
                                              EncodeSet::userinfo);
            }
            buffer_.clear();
        } else if (c == eof || c == '/' || c == '?' || c == '#' || is_special_backslash(c)) {
            if (at_sign_seen_ && buffer_.empty()) return false;
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = State::host;
        } else {
            buffer_.push_back(static_cast<char>(c));
        }
        return true;
    }

    bool host(int c) {
        // Inside brackets a colon is part of an IPv6 address, not the start of a port.
        if (c == ':' && !inside_brackets_) {
            if (buffer_.empty()) return false;
            auto parsed = detail::parse_host(buffer_, !special());
            if (!parsed) return false;
            url_.host = std::move(*parsed);
            buffer_.clear();
            state_ = State::port;
        } else if (c == eof || c == '/' || c == '?' || c == '#' || is_special_backslash(c)) {
            --pointer_;
            // A special URL needs a host, while for other schemes an empty buffer still goes to
            // parse_host.
            if (special() && buffer_.empty()) return false;
            auto parsed = detail::parse_host(buffer_, !special());
            if (!parsed) return false;
            url_.host = std::move(*parsed);
            buffer_.clear();
            state_ = State::path_start;
        } else {
            if (c == '[') inside_brackets_ = true;
            if (c == ']') inside_brackets_ = false;
            buffer_.push_back(static_cast<char>(c));
        }
        return true;
    }

    bool port(int c) {
        if (is_ascii_digit(c)) {
            buffer_.push_back(static_cast<char>(c));
            return true;
        }
        if (c == eof || c == '/' || c == '?' || c == '#' || is_special_backslash(c)) {
            // A colon with no digits after it is accepted and sets no port.
            if (!buffer_.empty()) {
                std::uint32_t value = 0;
                for (char digit : buffer_) {
                    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
                    // Checking after each digit keeps value at 655359 or less, so long digit
                    // strings cannot overflow it; leading zeros are harmless.
                    if (value > 0xFFFF) return false;
                }
                const auto number = static_cast<std::uint16_t>(value);
                if (default_port(url_.scheme) == number) {
                    url_.port.reset();
                } else {
                    url_.port = number;
                }
                buffer_.clear();
            }
            state_ = State::path_start;
            --pointer_;
            return true;
        }
        return false;
    }

    void file(int c) {
        url_.scheme = "file";
        // A file URL has a host that is present but empty unless one is given or inherited.
        url_.host.emplace();
        if (c == '/' || c == '\\') {
            state_ = State::file_slash;
            return;
        }
        if (base_ != nullptr && base_->scheme == "file") {
            url_.host = base_->host;
            url_.path = base_->path;
            url_.query = base_->query;
            if (c == '?') {
                begin_query();
            } else if (c == '#') {
                begin_fragment();
            } else if (c != eof) {
                url_.query.reset();
                // Must look from the current byte on, since the drive letter starts here. A drive
                // letter replaces the whole base path; anything else replaces just its last
                // segment.
                if (!starts_with_windows_drive_letter(from_pointer())) {
                    shorten_path(url_);
                } else {
                    url_.path.clear();
                }
                state_ = State::path;
                --pointer_;
            }
            return;
        }
        state_ = State::path;
        --pointer_;
    }

    void file_slash(int c) {
        if (c == '/' || c == '\\') {
            state_ = State::file_host;
            return;
        }
        if (base_ != nullptr && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0])) {
                url_.path.push_back(base_->path[0]);
            }
        }
        state_ = State::path;
        --pointer_;
    }

    bool file_host(int c) {
        if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
            --pointer_;
            if (is_windows_drive_letter(buffer_)) {
                // The buffer stays: it is the first path segment.
                state_ = State::path;
            } else if (buffer_.empty()) {
                url_.host.emplace();
                state_ = State::path_start;
            } else {
                auto parsed = detail::parse_host(buffer_, !special());
                if (!parsed) return false;
                if (*parsed == "localhost") parsed->clear();
                url_.host = std::move(*parsed);
                buffer_.clear();
                state_ = State::path_start;
            }
        } else {
            buffer_.push_back(static_cast<char>(c));
        }
        return true;
    }

    void path_start(int c) {
        if (special()) {
            state_ = State::path;
            if (c != '/' && c != '\\') --pointer_;
        } else if (c == '?') {
            begin_query();
        } else if (c == '#') {
            begin_fragment();
        } else if (c != eof) {
            state_ = State::path;
            if (c != '/') --pointer_;
        }
    }

    void path(int c) {
        const bool slash = c == '/' || is_special_backslash(c);
        if (c == eof || slash || c == '?' || c == '#') {
            if (is_double_dot_segment(buffer_)) {
                shorten_path(url_);
                // When a dot segment ends the path, an empty segment stands in for the trailing
                // slash: "/a/.." gives "/", just like "/a/../".
                if (!slash) url_.path.emplace_back();
            } else if (is_single_dot_segment(buffer_)) {
                if (!slash) url_.path.emplace_back();
            } else {
                // Only the first segment of a file path can be a drive. Storing ':' here lets the
                // normalized check in shorten_path() recognise it later.
                if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
                    buffer_[1] = ':';
                }
                url_.path.push_back(buffer_);
            }
            buffer_.clear();
            if (c == '?') {
                begin_query();
            } else if (c == '#') {
                begin_fragment();
            }
            return;
        }
        // Encoding happens as bytes arrive, so the dot and drive checks above see encoded text.
        detail::percent_encode_append(buffer_, static_cast<char>(c), EncodeSet::path);
    }

    void opaque_path(int c) {
        std::string& opaque = url_.path[0];
        if (c == '?') {
            begin_query();
        } else if (c == '#') {
            begin_fragment();
        } else if (c == ' ') {
            // A space before a query or fragment is encoded so that the opaque path never ends in a space.
            const std::string_view rest = remaining();
            opaque += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
        } else if (c != eof) {
            detail::percent_encode_append(opaque, static_cast<char>(c), EncodeSet::c0_control);
        }
    }

    void query(int c) {
        if (c == '#' || c == eof) {
            // The whole query is encoded at its end, with a set that depends on the scheme: an
            // apostrophe becomes "%27" for special schemes and stays as it is for others.
            detail::percent_encode_append(*url_.query, buffer_,
                                          special() ? EncodeSet::special_query : EncodeSet::query);
            buffer_.clear();
            if (c == '#') {
                begin_fragment();
            }
        } else {
            buffer_.push_back(static_cast<char>(c));
        }
    }

    std::string input_;
    const Url* base_;
    Url url_;
    State state_ = State::scheme_start;
    // Unfinished text of the part being read. It must be empty when a new part begins, except when
    // file_host() hands a drive letter to path().
    std::string buffer_;
    bool at_sign_seen_ = false;
    // Tracks '[' and ']' across calls to host().
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    std::ptrdiff_t pointer_ = 0;
};

}  // namespace

// Compares exactly, so the scheme must be lowercase, as the parser stores it.
bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// No value means that no port is implied, which covers "file" and every scheme that is not
// special.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

std::optional<Url> parse(std::string_view input, const Url* base) {
    return Parser(input, base).run();
}

std::optional<Url> parse(std::string_view input, std::string_view base) {
    // The base is parsed without a base of its own and so must be absolute. It stays alive in this
    // frame while the parser below borrows it.
    const auto base_url = parse(base, nullptr);
    if (!base_url) return std::nullopt;
    return parse(input, &*base_url);
}

}  // namespace kavro::url
