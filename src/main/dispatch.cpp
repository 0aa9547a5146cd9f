#include "src/main/dispatch.h"

#include "src/main/command_tables.h"

namespace kavro::app {

bool command_dispatch(framework::PageCall& call) {
    const CommandEntry* entry = program_command_index.find(call.command);
    return entry != nullptr && entry->run(call);
}

}  // namespace kavro::app
