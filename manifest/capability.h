// The capability table and the check that the shell's command gate makes for every page command call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "manifest/permission_table.h"
#include "platform/pattern/glob.h"
#include "platform/pattern/url_pattern.h"
#include "platform/url/url.h"

namespace kavro::manifest {

// A page served from the shell's own application origin.
struct LocalPageContext {};

// An https page of the platform: a compiled URL pattern with its source text (pattern.source()).
struct RemotePageContext {
    pattern::UrlPattern pattern;
};

using PageContext = std::variant<LocalPageContext, RemotePageContext>;

struct CommandGrant {
    PageContext page_context;
    std::vector<pattern::Glob> window_label_patterns;
    std::vector<pattern::Glob> webview_label_patterns;
    std::optional<std::uint64_t> scope_key;  // absent in every grant of ours
};

// The most grants that one command name may carry; building refuses a table with more.
inline constexpr std::size_t max_grants_per_command = 4;

// Ordered by byte order of the full command name.
using CommandGrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct CapabilityTable {
    TableOfTables tables;  // "__app-acl__" and the ten core tables
    CommandGrantTable allowed_commands;
    CommandGrantTable denied_commands;                    // empty
    std::map<std::uint64_t, std::string> command_scopes;  // empty
    std::map<std::uint64_t, std::string> global_scopes;   // empty
    bool check_app_commands = true;
};

// Who makes a call: a local page, or a remote page at the given URL. Holds the URL by reference; keep the
// URL alive for as long as the caller is used.
struct PageCaller {
    static PageCaller local() { return PageCaller{}; }
    static PageCaller remote(const url::Url& page_url) { return PageCaller{&page_url}; }

    bool is_local() const { return remote_url == nullptr; }

    const url::Url* remote_url = nullptr;
};

// The grants that allow one call, in table order. Fixed capacity, so a check allocates nothing.
class AuthorizedGrants {
  public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const CommandGrant* const* begin() const { return grants_.data(); }
    const CommandGrant* const* end() const { return grants_.data() + count_; }
    const CommandGrant& operator[](std::size_t i) const { return *grants_[i]; }

    void push_back(const CommandGrant& grant) {
        if (count_ < grants_.size()) grants_[count_++] = &grant;
    }

  private:
    std::array<const CommandGrant*, max_grants_per_command> grants_{};
    std::size_t count_ = 0;
};

// The grants of the allowed-command table that allow `command` for this caller in this window and webview;
// empty when the call is not allowed.
AuthorizedGrants authorize_command(const CapabilityTable& table, std::string_view command,
                                   std::string_view window_label, std::string_view webview_label,
                                   const PageCaller& caller);

// The window-label patterns of every grant, in order.
inline constexpr std::array<std::string_view, 3> granted_window_labels = {"main", "kavro-battle-*",
                                                                          "private-*"};

// The texts of the three remote grants, in grant order: the platform's web origin, its second origin and
// "https://*." + the platform's domain, from the build-time settings.
using RemotePatternTexts = std::array<std::string, 3>;
RemotePatternTexts platform_remote_patterns();

// The program's one capability over the given application permission table and the core tables: the 30 own
// commands and the 92 default built-in commands, each with the grants local and the three remote patterns
// (by default those of platform_remote_patterns()). Fails when a pattern does not compile.
std::expected<CapabilityTable, std::string> build_capability_table(PermissionTable app_permissions);
std::expected<CapabilityTable, std::string> build_capability_table(PermissionTable app_permissions,
                                                                   const RemotePatternTexts& remote_patterns);

}  // namespace kavro::manifest
