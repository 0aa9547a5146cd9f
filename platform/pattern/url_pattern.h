// URL patterns as the URL Pattern standard describes them, for the subset of its constructor-string syntax
// made of literal text and "*" wildcards. Named groups, regular-expression groups, "{...}" groups and
// modifiers are refused when the pattern is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/pattern/glob.h"
#include "platform/url/url.h"

namespace kavro::pattern {

enum class UrlComponent : std::size_t {
    protocol,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash
};
inline constexpr std::size_t url_component_count = 8;

class UrlPattern {
  public:
    // Parses a constructor string such as "https://*.example.com" and completes it: a host without a port
    // gives the empty port (default port only); an absent or empty search or hash, and an absent or empty
    // pathname or "/", become "*"; username and password left out are "*".
    static std::expected<UrlPattern, std::string> compile(std::string_view constructor_string);

    // Compares the URL's components (as the URL getters give them, without ":", "?" or "#"; the port empty
    // for the scheme's default port) with the compiled components.
    bool matches(const url::Url& url) const;

    const std::string& source() const { return source_; }

    // The completed pattern text of one component, e.g. "*" or "app.example.com".
    const std::string& component(UrlComponent which) const {
        return components_[static_cast<std::size_t>(which)].source();
    }

  private:
    UrlPattern(std::string source, std::array<Glob, url_component_count> components)
        : source_(std::move(source)), components_(std::move(components)) {}

    std::string source_;
    std::array<Glob, url_component_count> components_;
};

}  // namespace kavro::pattern
