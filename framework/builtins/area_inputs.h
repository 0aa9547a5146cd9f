// Inputs that several built-in areas take alike: texts the desktop shows, pages' own ids, image resources.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/builtins/resources.h"

namespace kavro::framework::builtins {

inline constexpr std::size_t max_id_bytes = 1024;

// A text for the window system: none holding a NUL (cutting there would show another text), cut as window
// titles are (window_system_title).
Result<std::string> shown_text(std::string text);

// The page's own id for a resource under "id": none when absent or null; `what` names the resource.
Result<std::optional<std::string>> optional_page_id(const PageCall& call, std::string_view what);

// The calling page's image named under `key`: none when absent or null.
Result<std::shared_ptr<ImageResource>> optional_image(const PageCall& call, std::string_view key);

}  // namespace kavro::framework::builtins
