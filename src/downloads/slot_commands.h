// The parts of the download commands that the catalogue and the update share: the slots as the command
// receives them, then its inputs in the table's order and the step.
#pragma once

#include <memory>
#include <string_view>

#include "framework/page_call.h"
#include "framework/result.h"
#include "src/downloads/download_slot.h"

namespace kavro::downloads {

// Which of the program's slots a command works on.
using SlotOf = DownloadSlot DownloadSlots::*;

// The program's slots, received through the command's parameter `slot`.
framework::Result<std::shared_ptr<DownloadSlots>> download_slots(const framework::PageCall& call);

// Slot, `filename`, `total`; answers the created file's path.
framework::CommandResult begin_command(const framework::PageCall& call, SlotOf slot_of);

// Slot, `data`; gives the slot's counts after the append.
framework::Result<ChunkProgress> chunk_command(const framework::PageCall& call, SlotOf slot_of);

}  // namespace kavro::downloads
