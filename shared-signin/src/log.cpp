/*
 * Joins prefix, message and line feed in one buffer, so each message goes out in one write_all
 * call.
 */
#include "kavro/signin/log.h"

#include <unistd.h>

#include <string>

#include "platform/files.h"

namespace kavro::signin {

void signin_log(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 16);
    line += "[kavro-signin] ";
    line += message;
    line += '\n';
    (void)platform::write_all(STDERR_FILENO, line);
}

}  // namespace kavro::signin
