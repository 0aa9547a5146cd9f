#include "src/main/env_flag.h"

#include <cstdlib>

namespace kavro::app {

void ensure_env_flag(const char* name) {
    ::setenv(name, "1", /*overwrite=*/0);
}

}  // namespace kavro::app
