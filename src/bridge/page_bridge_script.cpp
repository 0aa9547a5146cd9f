#include "src/bridge/page_bridge_script.h"

namespace kavro::bridge {

std::string_view page_bridge_script() {
    return "";
}

}  // namespace kavro::bridge
