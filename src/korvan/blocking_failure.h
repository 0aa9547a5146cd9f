// The catalogue tasks' answer when their blocking work ended abnormally instead of giving one.
#pragma once

#include <string>
#include <string_view>

namespace kavro::korvan {

inline std::string blocking_failure_text(std::string_view what) {
    return "blocking task failed: " + std::string(what);
}

}  // namespace kavro::korvan
