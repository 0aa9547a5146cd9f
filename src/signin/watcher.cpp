#include "src/signin/watcher.h"

namespace kavro::signin {

void watch_signed_out_elsewhere(const framework::Window&, const std::string&) {}

}  // namespace kavro::signin
