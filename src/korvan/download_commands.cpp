#include "src/korvan/download_commands.h"

#include "framework/arguments.h"
#include "src/korvan/download_slot.h"
#include "src/korvan/download_steps.h"
#include "src/korvan/slot_commands.h"

namespace kavro::korvan {

framework::CommandResult kavro_korvan_begin(const framework::PageCall& call) {
    return begin_command<KorvanDownloadSlot>(call, korvan_folder_name);
}

framework::CommandResult kavro_korvan_chunk(const framework::PageCall& call) {
    auto progress = chunk_command<KorvanDownloadSlot>(call);
    if (!progress) return std::unexpected(progress.error());
    return progress->received;
}

framework::CommandResult kavro_korvan_cancel(const framework::PageCall& call) {
    auto slot = framework::args::managed<KorvanDownloadSlot>(call, "slot");
    if (!slot) return std::unexpected(slot.error());
    if (auto cancelled = cancel_download(**slot); !cancelled) return std::unexpected(cancelled.error());
    return nullptr;
}

}  // namespace kavro::korvan
