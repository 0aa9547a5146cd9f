#include "src/downloads/slot_commands.h"

#include "framework/arguments.h"

namespace kavro::downloads {

framework::Result<std::shared_ptr<DownloadSlots>> download_slots(const framework::PageCall& call) {
    return framework::args::managed<DownloadSlots>(call, "slot");
}

framework::CommandResult begin_command(const framework::PageCall& call, SlotOf slot_of) {
    auto slots = download_slots(call);
    if (!slots) return std::unexpected(slots.error());
    auto filename = framework::args::text(call, "filename");
    if (!filename) return std::unexpected(filename.error());
    auto total = framework::args::optional_count(call, "total");
    if (!total) return std::unexpected(total.error());
    auto path = ((**slots).*slot_of).begin_download(*filename, *total);
    if (!path) return std::unexpected(path.error());
    return *path;
}

framework::Result<ChunkProgress> chunk_command(const framework::PageCall& call, SlotOf slot_of) {
    auto slots = download_slots(call);
    if (!slots) return std::unexpected(slots.error());
    DownloadSlot& slot = (**slots).*slot_of;
    if (const auto* bytes = framework::args::decoded_base64(call, "data")) return slot.append_bytes(*bytes);
    auto data = framework::args::text(call, "data");
    if (!data) return std::unexpected(data.error());
    return slot.append_chunk(*data);
}

}  // namespace kavro::downloads
