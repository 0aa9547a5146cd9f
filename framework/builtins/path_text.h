// Path texts by this platform's rules ('/' separates, a leading '/' is the root), with the results that
// node's path.posix gives for the same texts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavro::framework::builtins {

std::string path_basename(std::string_view path, std::optional<std::string_view> extension);
std::string path_dirname(std::string_view path);
std::string path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);
std::string path_normalize(std::string_view path);
std::string path_join(std::span<const std::string> parts);
// Against `cwd` (absolute) when no part is absolute.
std::string path_resolve(std::span<const std::string> parts, std::string_view cwd);

}  // namespace kavro::framework::builtins
