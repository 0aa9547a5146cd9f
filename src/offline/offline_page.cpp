#include "src/offline/offline_page.h"

namespace kavro::offline {

// NOLINTNEXTLINE(performance-unnecessary-value-param): the page handler to come keeps both texts.
void register_offline_page(const framework::Window&, std::string, std::string) {}

}  // namespace kavro::offline
