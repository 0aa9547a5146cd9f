#include "src/remote/remote_build.h"

#include "src/main/start_address.h"

namespace kavro::remote {

bool is_remote_desktop_build() {
    return app::built_in_start_address().find("app/remote-desktop") != std::string::npos;
}

}  // namespace kavro::remote
