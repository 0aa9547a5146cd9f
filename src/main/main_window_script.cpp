#include "src/main/main_window_script.h"

#include "platform/escape.h"

namespace kavro::app {

std::string main_window_script(std::string_view start_address, std::string_view boot_language,
                               std::string_view bridge_script) {
    std::string script = "window.__KV_PANEL_URL=";
    script += platform::quoted_script_string(start_address);
    script += ";\nwindow.__KV_BOOT_LANG=";
    script += platform::quoted_script_string(boot_language);
    script += ";\n";
    script += bridge_script;
    return script;
}

}  // namespace kavro::app
