// plugin:path|...: path texts by this platform's rules, and the standard folders from the XDG settings.
#include <glib.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "framework/arguments.h"
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/path_text.h"
#include "manifest/application_context.h"
#include "platform/os_error.h"

namespace kavro::framework::builtins {

namespace {

using nlohmann::json;

// No file name on this platform holds a NUL: such a text names nothing, and cutting it would name another.
Status no_nul(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return std::unexpected(std::string("a path holds a NUL"));
    return {};
}

// Handlers that take one path read it through here, so the path functions behind them get no text
// with a NUL.
Result<std::string> path_argument(const PageCall& call, std::string_view key) {
    auto path = args::text(call, key);
    if (!path) return path;
    if (auto clean = no_nul(*path); !clean) return std::unexpected(clean.error());
    return path;
}

Result<std::vector<std::string>> paths_argument(const PageCall& call) {
    auto paths = args::text_list(call, "paths");
    if (!paths) return paths;
    // One bad text fails the whole call. Empty texts pass this check; path_join and path_resolve
    // skip them.
    for (const auto& path : *paths) {
        if (auto clean = no_nul(path); !clean) return std::unexpected(clean.error());
    }
    return paths;
}

CommandResult basename(const PageCall& call) {
    auto path = path_argument(call, "path");
    if (!path) return std::unexpected(path.error());
    auto extension = args::optional_text(call, "ext");
    if (!extension) return std::unexpected(extension.error());
    std::optional<std::string_view> suffix;
    // A view into the string held by extension, which must therefore outlive the path_basename
    // call. Without "ext" the suffix stays unset and the last part is returned whole.
    if (*extension) suffix = **extension;
    return json(path_basename(*path, suffix));
}

// Turns a text-to-text path function into a handler. The operation is a template argument, so each
// instance is a plain function that fits the table of entries.
template <std::string (*Operation)(std::string_view)>
CommandResult on_path(const PageCall& call) {
    auto path = path_argument(call, "path");
    if (!path) return std::unexpected(path.error());
    return json(Operation(*path));
}

// Written out because path_is_absolute returns a bool, which does not fit the signature on_path
// takes.
CommandResult is_absolute(const PageCall& call) {
    auto path = path_argument(call, "path");
    if (!path) return std::unexpected(path.error());
    return json(path_is_absolute(*path));
}

CommandResult join(const PageCall& call) {
    auto paths = paths_argument(call);
    if (!paths) return std::unexpected(paths.error());
    return json(path_join(*paths));
}

Result<std::string> working_folder() {
    std::array<char, 4096> buffer{};
    // The size counts the closing NUL, so a folder path longer than 4095 bytes makes getcwd fail
    // and is reported like its other failures.
    if (getcwd(buffer.data(), buffer.size()) == nullptr) {
        return std::unexpected("the working folder is unknown: " + platform::os_error_text(errno));
    }
    return std::string(buffer.data());
}

CommandResult resolve(const PageCall& call) {
    auto paths = paths_argument(call);
    if (!paths) return std::unexpected(paths.error());
    // Fetched before the parts are looked at, so the call needs a known working folder even when a
    // part is absolute.
    auto cwd = working_folder();
    if (!cwd) return std::unexpected(cwd.error());
    return json(path_resolve(*paths, *cwd));
}

struct SpecialFolder {
    std::string_view name;
    GUserDirectory directory;
};

constexpr SpecialFolder special_folders[] = {
    {"desktop", G_USER_DIRECTORY_DESKTOP},    {"documents", G_USER_DIRECTORY_DOCUMENTS},
    {"downloads", G_USER_DIRECTORY_DOWNLOAD}, {"pictures", G_USER_DIRECTORY_PICTURES},
    {"music", G_USER_DIRECTORY_MUSIC},        {"videos", G_USER_DIRECTORY_VIDEOS},
};

// GLib keeps ownership of the strings it returns, so the text is copied. Null and empty both count
// as a folder that is not set.
std::optional<std::string> text_of(const char* folder) {
    if (folder == nullptr || *folder == '\0') return std::nullopt;
    return std::string(folder);
}

// No value means either an unknown name or a folder that is not set; resolve_directory calls
// is_known_folder first to tell the two apart.
std::optional<std::string> standard_folder(std::string_view name, std::string_view identifier) {
    for (const auto& special : special_folders) {
        if (special.name == name) return text_of(g_get_user_special_dir(special.directory));
    }
    if (name == "home") return text_of(g_get_home_dir());
    if (name == "cache") return text_of(g_get_user_cache_dir());
    if (name == "config") return text_of(g_get_user_config_dir());
    if (name == "data") return text_of(g_get_user_data_dir());
    if (name == "runtime") return text_of(g_get_user_runtime_dir());
    if (name == "temporary") return text_of(g_get_tmp_dir());
    // The application's own folders are the base with the identifier added: "/home/u/.cache" and
    // "org.demo.app" give "/home/u/.cache/org.demo.app". Nothing is created on disk here.
    auto own = [identifier](const char* base) -> std::optional<std::string> {
        auto folder = text_of(base);
        if (folder) *folder += "/" + std::string(identifier);
        return folder;
    };
    if (name == "app_cache") return own(g_get_user_cache_dir());
    if (name == "app_config") return own(g_get_user_config_dir());
    if (name == "app_data") return own(g_get_user_data_dir());
    return std::nullopt;
}

// Must know the same names as standard_folder. A name missing here is refused as unknown, and one
// known only here is reported as not set.
bool is_known_folder(std::string_view name) {
    for (const auto& special : special_folders) {
        if (special.name == name) return true;
    }
    for (std::string_view known :
         {"home", "cache", "config", "data", "runtime", "temporary", "app_cache", "app_config", "app_data"}) {
        if (known == name) return true;
    }
    return false;
}

// A path inside the folder: relative, and never leaving it through "..".
Status stays_inside(std::string_view path) {
    if (path_is_absolute(path))
        return std::unexpected(std::string("the path must be relative to the folder"));
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        // Whole parts are compared, so "a..b" passes. "a/../b" is refused although it would end
        // inside the folder: the second part, at offsets 2 to 4, is "..".
        if (path.substr(start, end - start) == "..") {
            return std::unexpected(std::string("the path must not hold `..`"));
        }
        start = end + 1;
    }
    return {};
}

CommandResult resolve_directory(const PageCall& call) {
    auto directory = args::text(call, "directory");
    if (!directory) return std::unexpected(directory.error());
    auto path = args::optional_text(call, "path");
    if (!path) return std::unexpected(path.error());
    if (!is_known_folder(*directory)) {
        return std::unexpected("unknown folder `" + *directory + "`");
    }
    auto folder = standard_folder(*directory, call.app.context().configuration.identifier);
    if (!folder) return std::unexpected("the folder `" + *directory + "` is not set on this desktop");
    // Without a path the folder goes back as it was found, not normalized.
    if (!*path || (*path)->empty()) return json(*folder);
    if (auto clean = no_nul(**path); !clean) return std::unexpected(clean.error());
    if (auto inside = stays_inside(**path); !inside) return std::unexpected(inside.error());
    // path_join also normalizes: "/home/u/Documents" with "a//./b" gives "/home/u/Documents/a/b".
    // The path holds no ".." part by now, so it cannot cancel parts of the folder.
    std::array<std::string, 2> parts{*folder, **path};
    return json(path_join(parts));
}

constexpr BuiltinEntry entries[] = {
    {"basename", basename},
    {"dirname", on_path<path_dirname>},
    {"extname", on_path<path_extname>},
    {"is_absolute", is_absolute},
    {"join", join},
    {"normalize", on_path<path_normalize>},
    {"resolve", resolve},
    {"resolve_directory", resolve_directory},
};

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run.
std::span<const BuiltinEntry> path_builtins() {
    return entries;
}

}  // namespace kavro::framework::builtins
