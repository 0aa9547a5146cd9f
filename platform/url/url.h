// WHATWG URL Standard parser and the API getters of its URL class.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro::url {

// A URL record. Every text is already percent-encoded as the parser leaves it.
struct Url {
    std::string scheme;  // lowercase, without the ':'
    std::string username;
    std::string password;
    std::optional<std::string> host;    // the serialized host: domain, dotted IPv4, "[v6]", opaque host or ""
    std::optional<std::uint16_t> port;  // absent for none and for the scheme's default port
    bool has_opaque_path = false;       // then path holds exactly one element, the opaque path
    std::vector<std::string> path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// The basic URL parser with no URL and no state override; nullopt is failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
std::optional<Url> parse(std::string_view input, std::string_view base);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Getters of the URL class, each exactly as the Standard's API gives it.
std::string href(const Url& url);
std::string origin(const Url& url);
std::string protocol(const Url& url);
std::string username(const Url& url);
std::string password(const Url& url);
std::string host(const Url& url);
std::string hostname(const Url& url);
std::string port(const Url& url);
std::string pathname(const Url& url);
std::string search(const Url& url);
std::string hash(const Url& url);

}  // namespace kavro::url
