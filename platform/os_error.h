// Operating-system errors as values, with the system's own text.
#pragma once

#include <string>

namespace kavro::platform {

struct OsError {
    int code = 0;  // errno value

    // "<strerror message> (os error N)"
    std::string text() const;
};

std::string os_error_text(int code);

// OsError from the current errno.
OsError last_os_error();

}  // namespace kavro::platform
