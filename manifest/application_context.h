// The application context: who the program is and how the shell is configured. Built once at start-up,
// read-only afterwards.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/capability.h"
#include "manifest/semantic_version.h"

namespace kavro::manifest {

inline constexpr std::string_view product_name = "Kavro-time-marvo";
inline constexpr std::string_view product_version = "1.0.0";
inline constexpr std::string_view product_identifier = "io.kavro.desktop.time-marvo";
inline constexpr std::string_view product_authors = "Kavro";
inline constexpr std::string_view product_description = "Kavro desktop standalone \u2014 time-marvo";

// A document that the shell serves from its own application origin.
struct BuiltinPage {
    std::string_view path;
    std::string_view mime_type;
    std::span<const std::uint8_t> bytes;
};

using BuiltinPageTable = std::span<const BuiltinPage>;

// A window that the shell would create from the configuration at start (ours declares none).
struct StartWindow {
    std::string label;
    std::string url;
    std::string title;
};

struct ResponseHeader {
    std::string name;
    std::string value;
};

struct Configuration {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::vector<StartWindow> windows_at_start;           // empty: the setup hook makes the main window
    std::optional<std::string> content_security_policy;  // none
    std::vector<ResponseHeader> extra_response_headers;  // none
    bool freeze_prototype = false;        // the start-of-page script leaves Object.prototype alone
    std::string_view built_in_pages_dir;  // "../dist-stub": the empty page table
    std::optional<std::string> webview_runtime_folder;  // none: use the one installed on the machine
};

struct Icon {
    std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, not copied
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct PackageInfo {
    std::string_view name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
};

struct ApplicationContext {
    Configuration configuration;
    BuiltinPageTable pages;
    Icon default_icon;
    PackageInfo package;
    std::vector<std::string_view> page_api_scripts;  // exactly the shell framework's page API script
    CapabilityTable capabilities;
};

// Builds the context around the given built-in page table (ours is empty) and the page API scripts that the
// shell framework provides. Fails only when a command-access pattern does not compile.
std::expected<ApplicationContext, std::string> build_application_context(
    BuiltinPageTable pages, std::vector<std::string_view> page_api_scripts);

}  // namespace kavro::manifest
