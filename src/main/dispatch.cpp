#include "src/main/dispatch.h"

#include "src/main/command_runs.h"
#include "src/main/command_table.h"
#include "src/main/gate_commands.h"

namespace kavro::app {

bool command_dispatch(framework::PageCall& call) {
    const auto command = match_command(call.command);
    if (!command) return false;
    switch (*command) {
        case Command::kavro_gate_open:
            return run_at_once(call, kavro_gate_open);
        case Command::kavro_gate_show:
            return run_as_call(call, kavro_gate_show);
        case Command::kavro_app_ready:
            return run_as_call(call, kavro_app_ready);
        default:
            // Commands that are not built yet are answered as unknown names.
            return false;
    }
}

}  // namespace kavro::app
