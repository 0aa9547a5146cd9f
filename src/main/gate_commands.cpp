#include "src/main/gate_commands.h"

#include "framework/arguments.h"
#include "src/main/own_page.h"

namespace kavro::app {

framework::CommandResult kavro_gate_open(const framework::PageCall& call) {
    auto window = framework::args::calling_window(call);
    if (!window) return std::unexpected(window.error());
    if (!is_own_page(call)) return std::unexpected("gate: not the application's own page");
    if (auto shown = window->show(); !shown) return std::unexpected(shown.error());
    return nullptr;
}

framework::CommandResult kavro_gate_show(const framework::PageCall& call) {
    return kavro_gate_open(call);
}

framework::CommandResult kavro_app_ready(const framework::PageCall& call) {
    auto window = framework::args::calling_window(call);
    if (!window) return std::unexpected(window.error());
    if (!is_own_page(call)) return std::unexpected("ready: not the application's own page");
    return nullptr;
}

}  // namespace kavro::app
