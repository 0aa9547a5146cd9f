// Windows path rules for the paths that Windows' own registry entries hold (an installed program's icon).
#pragma once

#include <optional>
#include <string_view>

namespace kavro::korvan {

// The path without its last component, by the Windows rules: '\' and '/' separate (only '\' after a
// verbatim "\\?\" prefix), "C:", "\\server\share", "\\?\..." and "\\.\..." are prefixes, repeated
// separators and "." components do not count. A path that is only a prefix and/or a root, or empty, has
// none; a bare name has the empty text.
std::optional<std::string_view> windows_parent(std::string_view path);

}  // namespace kavro::korvan
