#include "src/bridge/page_bridge_script.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "kavro/build_config.h"
#include "kavro/page_bridge_source.h"

namespace kavro::bridge {
namespace {

// The domain goes into the script as a string literal without escapes, so it may hold only what a host name
// holds.
constexpr bool is_plain_host_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
}
static_assert(is_plain_host_name(build::platform_domain),
              "the platform domain must be a lowercase host name (letters, digits, '.', '-')");

// The script file is one function expression; the program calls it with the domain.
constexpr std::string_view call_open = "(\"";
constexpr std::string_view call_close = "\");\n";
constexpr std::size_t script_size = embedded::page_bridge_source.size() + call_open.size() +
                                    build::platform_domain.size() + call_close.size();

constexpr std::array<char, script_size> build_script() {
    std::array<char, script_size> script{};
    auto out = script.begin();
    for (const std::string_view part :
         {embedded::page_bridge_source, call_open, build::platform_domain, call_close}) {
        out = std::copy(part.begin(), part.end(), out);
    }
    return script;
}

constexpr std::array<char, script_size> script = build_script();

}  // namespace

std::string_view page_bridge_script() {
    return {script.data(), script.size()};
}

}  // namespace kavro::bridge
