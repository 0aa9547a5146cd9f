#include "src/main/env_flag.h"

#include <cstdlib>

namespace kavro::app {

void ensure_env_flag(const char* name) {
    // Start-up sets the engine's switches before any thread reads the environment.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    ::setenv(name, "1", /*overwrite=*/0);
}

}  // namespace kavro::app
