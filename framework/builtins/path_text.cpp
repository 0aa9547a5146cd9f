/*
 * Takes paths apart and puts them together as plain text, without asking the file system, so a
 * path need not exist. Normalizing, joining and resolving go through collapse, which returns the
 * parts without a leading or trailing slash; its callers put back the slashes they want. The
 * functions for the last part, the folder and the extension scan from the end instead, where
 * matched_slash stays true until a character other than a slash is met, so that trailing slashes
 * are skipped.
 */
#include "framework/builtins/path_text.h"

#include <cstddef>
#include <vector>

namespace kavro::framework::builtins {

namespace {

// The path's parts with "." and empty ones dropped and ".." applied; a relative path keeps the ".." that
// rise above its start.
std::string collapse(std::string_view path, bool allow_above_root) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." removes the part before it unless that is itself a kept "..". So "a/../../b"
            // becomes "../b" when rising is allowed; when it is not, the second ".." is dropped
            // and "b" is left.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (allow_above_root) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) joined += '/';
        joined += parts[i];
    }
    return joined;
}

}  // namespace

bool path_is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string path_normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = path_is_absolute(path);
    const bool trailing = path.back() == '/';
    std::string result = collapse(path, !absolute);
    // All parts cancelled out: "/.." gives "/", "a/.." gives "." and "a/../" gives "./".
    if (result.empty()) {
        if (absolute) return "/";
        return trailing ? "./" : ".";
    }
    if (trailing) result += '/';
    return absolute ? "/" + result : result;
}

// A later absolute part does not start afresh, unlike in path_resolve: "/a" and "/b" join to
// "/a/b".
std::string path_join(std::span<const std::string> parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    if (joined.empty()) return ".";
    return path_normalize(joined);
}

std::string path_resolve(std::span<const std::string> parts, std::string_view cwd) {
    std::string resolved;
    bool absolute = false;
    // Goes back from the last part and stops at the first absolute one: with "/x", "/a" and
    // "../b", "/x" is not read, the text becomes "/a/../b" and the result "/b".
    for (std::size_t i = parts.size(); i > 0 && !absolute; --i) {
        const std::string& part = parts[i - 1];
        if (part.empty()) continue;
        if (!resolved.empty()) resolved.insert(0, "/");
        resolved.insert(0, part);
        absolute = path_is_absolute(part);
    }
    if (!absolute) resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
    std::string result = collapse(resolved, false);
    // collapse has dropped the leading slash, restored here, and any trailing one, which stays
    // off: "/a/" resolves to "/a".
    return "/" + result;
}

std::string path_basename(std::string_view path, std::optional<std::string_view> extension) {
    std::size_t start = 0;
    std::ptrdiff_t end = -1;
    bool matched_slash = true;
    const auto size = static_cast<std::ptrdiff_t>(path.size());
    if (extension && !extension->empty() && extension->size() <= path.size()) {
        if (*extension == path) return "";
        // The extension is matched backwards from the last part's end; a mismatch keeps the whole part.
        auto extension_at = static_cast<std::ptrdiff_t>(extension->size()) - 1;
        std::ptrdiff_t part_end = -1;
        for (std::ptrdiff_t i = size - 1; i >= 0; --i) {
            const char c = path[static_cast<std::size_t>(i)];
            if (c == '/') {
                if (!matched_slash) {
                    start = static_cast<std::size_t>(i + 1);
                    break;
                }
                continue;
            }
            if (part_end == -1) {
                matched_slash = false;
                part_end = i + 1;
            }
            if (extension_at >= 0) {
                if (c == (*extension)[static_cast<std::size_t>(extension_at)]) {
                    // The whole extension matched, so the name ends here: for "/a/b.txt" and
                    // ".txt" that is offset 4, and with start at 3 the result is "b".
                    if (--extension_at == -1) end = i;
                } else {
                    extension_at = -1;
                    end = part_end;
                }
            }
        }
        // The extension took up the whole last part, which is then kept: "/a/.txt" with ".txt" has
        // start and end at 3, so end moves to 7 and ".txt" is returned.
        if (static_cast<std::ptrdiff_t>(start) == end) {
            end = part_end;
        } else if (end == -1) {
            end = size;
        }
        if (end < static_cast<std::ptrdiff_t>(start)) return "";
        return std::string(path.substr(start, static_cast<std::size_t>(end) - start));
    }
    for (std::ptrdiff_t i = size - 1; i >= 0; --i) {
        if (path[static_cast<std::size_t>(i)] == '/') {
            if (!matched_slash) {
                start = static_cast<std::size_t>(i + 1);
                break;
            }
        } else if (end == -1) {
            matched_slash = false;
            end = i + 1;
        }
    }
    // The path is empty or holds nothing but slashes.
    if (end == -1) return "";
    return std::string(path.substr(start, static_cast<std::size_t>(end) - start));
}

std::string path_dirname(std::string_view path) {
    if (path.empty()) return ".";
    const bool root = path.front() == '/';
    std::size_t end = std::string_view::npos;
    bool matched_slash = true;
    // Index 0 is left out because root covers a leading slash. "/a/b/" passes over the last slash
    // and "b", then cuts at 2 and gives "/a". The empty path has returned above, so size() - 1
    // cannot wrap.
    for (std::size_t i = path.size() - 1; i >= 1; --i) {
        if (path[i] == '/') {
            if (!matched_slash) {
                end = i;
                break;
            }
        } else {
            matched_slash = false;
        }
    }
    if (end == std::string_view::npos) return root ? "/" : ".";
    if (root && end == 1) return "//";
    return std::string(path.substr(0, end));
}

std::string path_extname(std::string_view path) {
    std::ptrdiff_t start_dot = -1;
    std::ptrdiff_t start_part = 0;
    std::ptrdiff_t end = -1;
    bool matched_slash = true;
    // 0: no dot seen in the part yet; 1: a dot with something before it; -1: characters after the dot.
    int pre_dot_state = 0;
    for (auto i = static_cast<std::ptrdiff_t>(path.size()) - 1; i >= 0; --i) {
        const char c = path[static_cast<std::size_t>(i)];
        if (c == '/') {
            if (!matched_slash) {
                start_part = i + 1;
                break;
            }
            continue;
        }
        if (end == -1) {
            matched_slash = false;
            end = i + 1;
        }
        if (c == '.') {
            // Scanning backwards, the first dot met is the last one in the name, so "a.tar.gz"
            // gives ".gz".
            if (start_dot == -1) {
                start_dot = i;
            } else if (pre_dot_state != 1) {
                pre_dot_state = 1;
            }
        } else if (start_dot != -1) {
            pre_dot_state = -1;
        }
    }
    // No extension: a name without a dot; one whose only dot comes first, such as ".bashrc", where
    // the state stays 0; and "..", with state 1, start_dot 1 and end 2. For "a." the result is the
    // dot alone.
    if (start_dot == -1 || end == -1 || pre_dot_state == 0 ||
        (pre_dot_state == 1 && start_dot == end - 1 && start_dot == start_part + 1)) {
        return "";
    }
    return std::string(
        path.substr(static_cast<std::size_t>(start_dot), static_cast<std::size_t>(end - start_dot)));
}

}  // namespace kavro::framework::builtins
