// Semantic Versioning 2.0.0 version numbers.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kavro::manifest {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // without the "-"; empty when absent
    std::string build;        // without the "+"; empty when absent
};

// "MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD]" with the rules of Semantic Versioning 2.0.0 (no leading zeros in
// numbers and numeric pre-release identifiers, identifiers of [0-9A-Za-z-], none empty).
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

}  // namespace kavro::manifest
