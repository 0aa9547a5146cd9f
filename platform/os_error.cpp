#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace kavro::platform {

std::string os_error_text(int code) {
    char buffer[256] = {};
    // GNU strerror_r returns the message, which may or may not live in buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string OsError::text() const {
    return os_error_text(code);
}

OsError last_os_error() {
    return OsError{errno};
}

}  // namespace kavro::platform
