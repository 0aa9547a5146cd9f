#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kavro::platform {

void fatal(std::string_view message) {
    std::string line{message};
    line += '\n';
    // Nothing is left to do when standard error cannot take the message.
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
    (void)std::fflush(stderr);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): ending the process is this function's purpose.
    std::exit(fatal_exit_code);
}

}  // namespace kavro::platform
