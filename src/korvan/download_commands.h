// The catalogue's download commands: begin, chunk and cancel on the catalogue slot.
#pragma once

#include "framework/page_call.h"
#include "framework/result.h"

namespace kavro::korvan {

framework::CommandResult kavro_korvan_begin(const framework::PageCall& call);
framework::CommandResult kavro_korvan_chunk(const framework::PageCall& call);
framework::CommandResult kavro_korvan_cancel(const framework::PageCall& call);

}  // namespace kavro::korvan
