#include "framework/page_api_script.h"

#include "kavro/page_api_script.h"

namespace kavro::framework {

std::string_view page_api_script() {
    return embedded::page_api_script;
}

}  // namespace kavro::framework
