#include "src/main/dispatch.h"

#include "src/main/command_tables.h"

namespace kavro::app {

bool command_dispatch(framework::PageCall& call) {
    const CommandEntry* entry = program_command_index.find(call.command);
    return entry != nullptr && entry->run(call);
}

std::string_view base64_member_of(std::string_view command) {
    const CommandEntry* entry = program_command_index.find(command);
    return entry != nullptr ? entry->base64_member : std::string_view();
}

}  // namespace kavro::app
