// The begin and chunk commands' common part, for either slot: the inputs in the table's order, then the step.
#pragma once

#include <string_view>

#include "framework/arguments.h"
#include "framework/page_call.h"
#include "framework/result.h"
#include "src/korvan/download_steps.h"

namespace kavro::korvan {

// Slot, `filename`, `total`; answers the created file's path.
template <class Slot>
framework::CommandResult begin_command(const framework::PageCall& call, std::string_view folder_name) {
    auto slot = framework::args::managed<Slot>(call, "slot");
    if (!slot) return std::unexpected(slot.error());
    auto filename = framework::args::text(call, "filename");
    if (!filename) return std::unexpected(filename.error());
    auto total = framework::args::optional_count(call, "total");
    if (!total) return std::unexpected(total.error());
    auto path = begin_download(**slot, folder_name, *filename, *total);
    if (!path) return std::unexpected(path.error());
    return *path;
}

// Slot, `data`; gives the slot's counts after the append.
template <class Slot>
framework::Result<ChunkProgress> chunk_command(const framework::PageCall& call) {
    auto slot = framework::args::managed<Slot>(call, "slot");
    if (!slot) return std::unexpected(slot.error());
    if (const auto* bytes = framework::args::decoded_base64(call, "data"))
        return append_bytes(**slot, *bytes);
    auto data = framework::args::text(call, "data");
    if (!data) return std::unexpected(data.error());
    return append_chunk(**slot, *data);
}

}  // namespace kavro::korvan
