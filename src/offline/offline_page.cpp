#include "src/offline/offline_page.h"

namespace kavro::offline {

void register_offline_page(const framework::Window&, std::string, std::string) {}

}  // namespace kavro::offline
