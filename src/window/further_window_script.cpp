#include "src/window/further_window_script.h"

#include "platform/escape.h"

namespace kavro::window {

std::string further_window_script(std::string_view panel_address, std::string_view bridge_script) {
    std::string script = "window.__KV_PANEL_URL=";
    script += platform::quoted_script_string(panel_address);
    script += ";\n";
    script += bridge_script;
    return script;
}

}  // namespace kavro::window
