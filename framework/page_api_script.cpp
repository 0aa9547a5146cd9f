#include "framework/page_api_script.h"

#include <string>

#include "kavro/page_api_areas.h"
#include "kavro/page_api_script.h"

namespace kavro::framework {

// One function of the call key, as the framework expects: the page API with its built-in areas' functions.
std::string_view page_api_script() {
    static const std::string script = std::string("(function (callKey) {\n  return (")
                                          .append(embedded::page_api_script)
                                          .append(")(callKey, ")
                                          .append(embedded::page_api_areas)
                                          .append(");\n})");
    return script;
}

}  // namespace kavro::framework
