/*
 * Hands the title to the platform's code-point cutter, with longest_window_title as the limit.
 */
#include "framework/window_title.h"

#include "platform/text.h"

namespace kavro::framework {

std::string_view window_system_title(std::string_view title) {
    return platform::cut_code_points(title, longest_window_title);
}

}  // namespace kavro::framework
