#include "src/korvan/download_commands.h"

#include "framework/arguments.h"
#include "src/korvan/download_slot.h"
#include "src/korvan/download_steps.h"

namespace kavro::korvan {

namespace args = framework::args;

framework::CommandResult kavro_korvan_begin(const framework::PageCall& call) {
    auto slot = args::managed<KorvanDownloadSlot>(call, "slot");
    if (!slot) return std::unexpected(slot.error());
    auto filename = args::text(call, "filename");
    if (!filename) return std::unexpected(filename.error());
    auto total = args::optional_count(call, "total");
    if (!total) return std::unexpected(total.error());
    auto path = begin_download(**slot, korvan_folder_name, *filename, *total);
    if (!path) return std::unexpected(path.error());
    return *path;
}

framework::CommandResult kavro_korvan_chunk(const framework::PageCall& call) {
    auto slot = args::managed<KorvanDownloadSlot>(call, "slot");
    if (!slot) return std::unexpected(slot.error());
    auto data = args::text(call, "data");
    if (!data) return std::unexpected(data.error());
    auto progress = append_chunk(**slot, *data);
    if (!progress) return std::unexpected(progress.error());
    return progress->received;
}

framework::CommandResult kavro_korvan_cancel(const framework::PageCall& call) {
    auto slot = args::managed<KorvanDownloadSlot>(call, "slot");
    if (!slot) return std::unexpected(slot.error());
    if (auto cancelled = cancel_download(**slot); !cancelled) return std::unexpected(cancelled.error());
    return nullptr;
}

}  // namespace kavro::korvan
