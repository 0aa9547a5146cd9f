#include "src/korvan/download_commands.h"

#include "src/downloads/slot_commands.h"

namespace kavro::korvan {

using downloads::DownloadSlots;

framework::CommandResult kavro_korvan_begin(const framework::PageCall& call) {
    return downloads::begin_command(call, &DownloadSlots::korvan);
}

framework::CommandResult kavro_korvan_chunk(const framework::PageCall& call) {
    auto progress = downloads::chunk_command(call, &DownloadSlots::korvan);
    if (!progress) return std::unexpected(progress.error());
    return progress->received;
}

framework::CommandResult kavro_korvan_cancel(const framework::PageCall& call) {
    auto slots = downloads::download_slots(call);
    if (!slots) return std::unexpected(slots.error());
    if (auto cancelled = (**slots).korvan.cancel_download(); !cancelled)
        return std::unexpected(cancelled.error());
    return nullptr;
}

}  // namespace kavro::korvan
