#include "platform/pattern/url_pattern.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/url/internal.h"

namespace kavro::pattern {
namespace {

using url::detail::ascii_lower;
using url::detail::EncodeSet;

// Tokens of the constructor string, as far as literal text and "*" need them.
enum class TokenKind { character, escaped, asterisk, question };

struct Token {
    TokenKind kind;
    char value;
};

bool is_name_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}

std::expected<std::vector<Token>, std::string> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool after_wildcard = !tokens.empty() && tokens.back().kind == TokenKind::asterisk;
        switch (c) {
            case '\\':
                if (i + 1 == text.size()) return std::unexpected("pattern ends with a lone \"\\\"");
                tokens.push_back({TokenKind::escaped, text[++i]});
                break;
            case '*':
                if (after_wildcard) return std::unexpected("modifiers are not supported (\"**\")");
                tokens.push_back({TokenKind::asterisk, c});
                break;
            case '?':
                if (after_wildcard) return std::unexpected("modifiers are not supported (\"*?\")");
                tokens.push_back({TokenKind::question, c});
                break;
            case '+':
                if (after_wildcard) return std::unexpected("modifiers are not supported (\"*+\")");
                return std::unexpected("a literal \"+\" must be written \"\\+\"");
            case '(':
            case ')':
                return std::unexpected("regular-expression groups are not supported");
            case '{':
            case '}':
                return std::unexpected("\"{...}\" groups are not supported");
            case ':':
                if (i + 1 < text.size() && is_name_start(static_cast<unsigned char>(text[i + 1]))) {
                    return std::unexpected("named groups are not supported");
                }
                tokens.push_back({TokenKind::character, c});
                break;
            default:
                tokens.push_back({TokenKind::character, c});
        }
    }
    return tokens;
}

// Escaping keeps a character out of the pattern syntax, not out of the constructor string's structure: an
// escaped "/", "?", "#", "@" or ":" still ends a component, as the standard's parser has it.
bool is_char(const Token& token, char c) {
    return (token.kind == TokenKind::character || token.kind == TokenKind::escaped) && token.value == c;
}

bool is_search_prefix(const Token& token) {
    return token.kind == TokenKind::question || is_char(token, '?');
}

// A component as written: literal runs between wildcards.
struct RawComponent {
    std::vector<std::string> literals{std::string()};
};

void append(RawComponent& component, const Token& token) {
    if (token.kind == TokenKind::asterisk) {
        component.literals.emplace_back();
    } else {
        component.literals.back().push_back(token.value);
    }
}

bool is_empty(const RawComponent& component) {
    return component.literals.size() == 1 && component.literals[0].empty();
}

bool is_exactly(const RawComponent& component, std::string_view text) {
    return component.literals.size() == 1 && component.literals[0] == text;
}

enum class State { protocol, authority, username, password, hostname, port, pathname, search, hash };

using Components = std::array<std::optional<RawComponent>, url_component_count>;

std::optional<RawComponent>& at(Components& components, UrlComponent which) {
    return components[static_cast<std::size_t>(which)];
}

// True when the protocol pattern matches one of the special schemes.
bool matches_a_special_scheme(const Glob& protocol) {
    for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (protocol.matches(scheme)) return true;
    }
    return false;
}

// Splits the constructor string into its components the way the URL Pattern standard's constructor-string
// parser does for text without groups.
std::expected<Components, std::string> split(const std::vector<Token>& tokens) {
    Components components;
    std::size_t colon = 0;
    while (colon < tokens.size() && !is_char(tokens[colon], ':')) ++colon;
    if (colon == tokens.size()) return std::unexpected("the pattern has no scheme (such as \"https:\")");

    RawComponent protocol;
    for (std::size_t i = 0; i < colon; ++i) append(protocol, tokens[i]);
    std::vector<std::string> lowered = protocol.literals;
    for (auto& literal : lowered) {
        for (char& c : literal) c = ascii_lower(c);
    }
    const bool special = matches_a_special_scheme(Glob::from_literals(std::move(lowered)));
    at(components, UrlComponent::protocol) = std::move(protocol);

    std::size_t i = colon + 1;
    State state = State::pathname;
    if (i + 1 < tokens.size() && is_char(tokens[i], '/') && is_char(tokens[i + 1], '/')) {
        i += 2;
        state = State::authority;
    } else if (special) {
        state = State::authority;
    }
    if (state == State::authority) {
        state = State::hostname;
        for (std::size_t j = i; j < tokens.size(); ++j) {
            const Token& token = tokens[j];
            if (is_char(token, '@')) {
                state = State::username;
                break;
            }
            if (is_char(token, '/') || is_char(token, '#') || is_search_prefix(token)) break;
        }
    }

    const auto enter = [&](State from, State to) {
        // What the standard fills in for components skipped on the way.
        const bool before_host =
            from == State::protocol || from == State::username || from == State::password;
        if (before_host &&
            (to == State::port || to == State::pathname || to == State::search || to == State::hash) &&
            !at(components, UrlComponent::hostname)) {
            at(components, UrlComponent::hostname) = RawComponent{};
        }
        const bool before_path = before_host || from == State::hostname || from == State::port;
        if (before_path && (to == State::search || to == State::hash) &&
            !at(components, UrlComponent::pathname)) {
            RawComponent path;
            if (special) path.literals[0] = "/";
            at(components, UrlComponent::pathname) = std::move(path);
        }
        if ((before_path || from == State::pathname) && to == State::hash &&
            !at(components, UrlComponent::search)) {
            at(components, UrlComponent::search) = RawComponent{};
        }
    };

    const auto component_of = [](State s) {
        switch (s) {
            case State::username:
                return UrlComponent::username;
            case State::password:
                return UrlComponent::password;
            case State::hostname:
                return UrlComponent::hostname;
            case State::port:
                return UrlComponent::port;
            case State::pathname:
                return UrlComponent::pathname;
            case State::search:
                return UrlComponent::search;
            default:
                return UrlComponent::hash;
        }
    };

    enter(State::protocol, state);
    at(components, component_of(state)) = RawComponent{};
    int bracket_depth = 0;
    for (; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        std::optional<State> next;
        bool keep_token = false;  // "/" begins the pathname and belongs to it
        switch (state) {
            case State::username:
                if (is_char(token, ':'))
                    next = State::password;
                else if (is_char(token, '@'))
                    next = State::hostname;
                break;
            case State::password:
                if (is_char(token, '@')) next = State::hostname;
                break;
            // Each state ends on what the one after it ends on, and on more.
            case State::hostname:
                if (is_char(token, '[')) {
                    ++bracket_depth;
                    break;
                }
                if (is_char(token, ']') && bracket_depth > 0) {
                    --bracket_depth;
                    break;
                }
                if (is_char(token, ':') && bracket_depth == 0) {
                    next = State::port;
                    break;
                }
                [[fallthrough]];
            case State::port:
                if (is_char(token, '/')) {
                    next = State::pathname;
                    keep_token = true;
                    break;
                }
                [[fallthrough]];
            case State::pathname:
                if (is_search_prefix(token)) {
                    next = State::search;
                    break;
                }
                [[fallthrough]];
            case State::search:
                if (is_char(token, '#')) next = State::hash;
                break;
            default:
                break;
        }
        if (next) {
            enter(state, *next);
            state = *next;
            at(components, component_of(state)) = RawComponent{};
            if (!keep_token) continue;
        }
        if (token.kind == TokenKind::question) {
            return std::unexpected("a literal \"?\" must be written \"\\?\" here");
        }
        append(*at(components, component_of(state)), token);
    }
    return components;
}

// Percent-encodes what the URL parser would encode in this component, so literals compare with parsed URLs.
std::string encode(std::string_view literal, EncodeSet set) {
    std::string out;
    url::detail::percent_encode_append(out, literal, set);
    return out;
}

std::expected<Glob, std::string> canonical_protocol(RawComponent raw) {
    for (auto& literal : raw.literals) {
        for (char& c : literal) {
            c = ascii_lower(c);
            const bool ok =
                (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
            if (!ok) return std::unexpected(std::string("invalid character in the scheme: \"") + c + "\"");
        }
    }
    return Glob::from_literals(std::move(raw.literals));
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Dotted decimal IPv4 as the URL parser writes it: four numbers 0-255 without leading zeros.
bool is_canonical_ipv4(std::string_view text) {
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.');
        const std::string_view number = part < 3 ? text.substr(0, dot) : text;
        if (part < 3 && dot == std::string_view::npos) return false;
        if (!all_digits(number) || number.size() > 3 || (number.size() > 1 && number[0] == '0')) return false;
        unsigned value = 0;
        std::from_chars(number.data(), number.data() + number.size(), value);
        if (value > 255) return false;
        if (part < 3) text.remove_prefix(dot + 1);
    }
    return true;
}

std::expected<Glob, std::string> canonical_hostname(RawComponent raw, const Glob& protocol) {
    const std::string& scheme = protocol.source();
    if (raw.literals.size() == 1 && !raw.literals[0].empty() && url::is_special_scheme(scheme) &&
        scheme != "file") {
        // A whole host is written the way the URL parser writes it (lowercase, punycode, dotted IPv4). Text
        // that would end the host inside that parse is refused rather than cut off.
        if (raw.literals[0].find_first_of("[]") != std::string::npos) {
            return std::unexpected("IPv6 hostnames are not supported");
        }
        if (raw.literals[0].find_first_of("/\\?#@") != std::string::npos) {
            return std::unexpected("invalid hostname \"" + raw.literals[0] + "\"");
        }
        const auto parsed = url::parse(scheme + "://" + raw.literals[0] + "/");
        if (!parsed || !parsed->host || parsed->host->empty()) {
            return std::unexpected("invalid hostname \"" + raw.literals[0] + "\"");
        }
        return Glob::from_literals({*parsed->host});
    }
    for (auto& literal : raw.literals) {
        for (char& c : literal) {
            c = ascii_lower(c);
            const bool ok =
                (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
            if (!ok) {
                return std::unexpected(
                    std::string("around a wildcard, hostname patterns take ASCII letters, "
                                "digits, \"-\", \"_\" and \".\" (IDN in punycode); found \"") +
                    c + "\"");
            }
        }
    }
    // The URL parser rewrites hosts that end in a number as IPv4 addresses; only the form it writes can
    // match.
    if (raw.literals.size() == 1) {
        std::string_view host = raw.literals[0];
        std::string_view last = host;
        if (last.ends_with('.')) last.remove_suffix(1);
        if (const std::size_t dot = last.rfind('.'); dot != std::string_view::npos)
            last.remove_prefix(dot + 1);
        const bool numeric_end = all_digits(last) || last.starts_with("0x");
        if (numeric_end && !is_canonical_ipv4(host)) {
            return std::unexpected("an IPv4 hostname must be written in dotted decimal form");
        }
    }
    return Glob::from_literals(std::move(raw.literals));
}

std::expected<Glob, std::string> canonical_port(RawComponent raw, const Glob& protocol) {
    for (const auto& literal : raw.literals) {
        for (char c : literal) {
            if (c < '0' || c > '9')
                return std::unexpected(std::string("invalid character in the port: \"") + c + "\"");
        }
    }
    if (raw.literals.size() == 1 && !raw.literals[0].empty()) {
        const std::string& digits = raw.literals[0];
        unsigned long value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || value > 65535)
            return std::unexpected("the port is out of range: " + digits);
        const auto default_port = url::default_port(protocol.source());
        raw.literals[0] = default_port && *default_port == value ? std::string() : std::to_string(value);
    }
    return Glob::from_literals(std::move(raw.literals));
}

Glob encoded(RawComponent raw, EncodeSet set) {
    for (auto& literal : raw.literals) literal = encode(literal, set);
    return Glob::from_literals(std::move(raw.literals));
}

bool has_dot_segment(std::string_view literal) {
    for (std::string_view dots : {"/./", "/../"}) {
        if (literal.find(dots) != std::string_view::npos) return true;
    }
    return literal.ends_with("/.") || literal.ends_with("/..") || literal == "." || literal == "..";
}

// A whole literal path is written the way the URL parser writes it (percent-encoding, dot segments
// resolved); around wildcards each literal is percent-encoded, and dot segments there are refused.
std::expected<Glob, std::string> canonical_pathname(RawComponent raw, const Glob& protocol) {
    const bool literal_scheme =
        protocol.source().find('*') == std::string::npos && !protocol.source().empty();
    if (literal_scheme && raw.literals.size() == 1 && raw.literals[0].starts_with('/')) {
        const auto parsed = url::parse(protocol.source() + "://h" + raw.literals[0]);
        if (!parsed || parsed->query || parsed->fragment) {
            return std::unexpected("invalid pathname \"" + raw.literals[0] + "\"");
        }
        return Glob::from_literals({url::pathname(*parsed)});
    }
    if (raw.literals.size() > 1) {
        for (const auto& literal : raw.literals) {
            if (has_dot_segment(literal))
                return std::unexpected("dot segments beside a wildcard are not supported");
        }
    }
    return encoded(std::move(raw), EncodeSet::path);
}

RawComponent wildcard() {
    return RawComponent{{std::string(), std::string()}};
}

// Serialises the parts of a URL that the components compare with.
std::string_view port_text(const url::Url& url, std::array<char, 8>& buffer) {
    if (!url.port) return {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *url.port);
    return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

std::string pathname_text(const url::Url& url) {
    if (url.has_opaque_path) return url.path.empty() ? std::string() : url.path.front();
    std::string out;
    for (const auto& segment : url.path) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

}  // namespace

std::expected<UrlPattern, std::string> UrlPattern::compile(std::string_view constructor_string) {
    const auto fail = [&](std::string reason) {
        return std::unexpected("URL pattern \"" + std::string(constructor_string) +
                               "\": " + std::move(reason));
    };
    auto tokens = tokenize(constructor_string);
    if (!tokens) return fail(tokens.error());
    auto split_result = split(*tokens);
    if (!split_result) return fail(split_result.error());
    Components& raw = *split_result;
    const auto take = [&](UrlComponent which) -> std::optional<RawComponent>& { return at(raw, which); };

    // Completion: a given host without a port means the default port only; no or an empty search, hash or
    // pathname, or the pathname "/", means any.
    if (take(UrlComponent::hostname) && !take(UrlComponent::port)) take(UrlComponent::port) = RawComponent{};
    for (auto which : {UrlComponent::search, UrlComponent::hash}) {
        if (!take(which) || is_empty(*take(which))) take(which) = wildcard();
    }
    if (auto& path = take(UrlComponent::pathname); !path || is_empty(*path) || is_exactly(*path, "/")) {
        path = wildcard();
    }
    for (auto& component : raw) {
        if (!component) component = wildcard();
    }

    auto protocol = canonical_protocol(std::move(*take(UrlComponent::protocol)));
    if (!protocol) return fail(protocol.error());
    const bool special_protocol = matches_a_special_scheme(*protocol);
    auto hostname = canonical_hostname(std::move(*take(UrlComponent::hostname)), *protocol);
    if (!hostname) return fail(hostname.error());
    auto port = canonical_port(std::move(*take(UrlComponent::port)), *protocol);
    if (!port) return fail(port.error());

    const EncodeSet query_set = special_protocol ? EncodeSet::special_query : EncodeSet::query;

    auto pathname = canonical_pathname(std::move(*take(UrlComponent::pathname)), *protocol);
    if (!pathname) return fail(pathname.error());
    // A path that only resolves to "/" ("/a/..", "/.") is the pathname "/" as well.
    if (pathname->source() == "/") pathname = Glob::from_literals(wildcard().literals);

    std::array<Glob, url_component_count> components;
    components[static_cast<std::size_t>(UrlComponent::protocol)] = std::move(*protocol);
    components[static_cast<std::size_t>(UrlComponent::username)] =
        encoded(std::move(*take(UrlComponent::username)), EncodeSet::userinfo);
    components[static_cast<std::size_t>(UrlComponent::password)] =
        encoded(std::move(*take(UrlComponent::password)), EncodeSet::userinfo);
    components[static_cast<std::size_t>(UrlComponent::hostname)] = std::move(*hostname);
    components[static_cast<std::size_t>(UrlComponent::port)] = std::move(*port);
    components[static_cast<std::size_t>(UrlComponent::pathname)] = std::move(*pathname);
    components[static_cast<std::size_t>(UrlComponent::search)] =
        encoded(std::move(*take(UrlComponent::search)), query_set);
    components[static_cast<std::size_t>(UrlComponent::hash)] =
        encoded(std::move(*take(UrlComponent::hash)), EncodeSet::fragment);
    return UrlPattern(std::string(constructor_string), std::move(components));
}

bool UrlPattern::matches(const url::Url& url) const {
    const auto component = [&](UrlComponent which) -> const Glob& {
        return components_[static_cast<std::size_t>(which)];
    };
    const auto test = [&](UrlComponent which, std::string_view value) {
        const Glob& glob = component(which);
        return glob.matches_everything() || glob.matches(value);
    };
    std::array<char, 8> port_buffer{};
    if (!test(UrlComponent::protocol, url.scheme)) return false;
    if (!test(UrlComponent::hostname, url.host ? std::string_view(*url.host) : std::string_view()))
        return false;
    if (!test(UrlComponent::port, port_text(url, port_buffer))) return false;
    if (!test(UrlComponent::username, url.username)) return false;
    if (!test(UrlComponent::password, url.password)) return false;
    if (!test(UrlComponent::search, url.query ? std::string_view(*url.query) : std::string_view()))
        return false;
    if (!test(UrlComponent::hash, url.fragment ? std::string_view(*url.fragment) : std::string_view()))
        return false;
    const Glob& path = component(UrlComponent::pathname);
    return path.matches_everything() || path.matches(pathname_text(url));
}

}  // namespace kavro::pattern
