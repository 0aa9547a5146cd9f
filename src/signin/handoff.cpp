#include "src/signin/handoff.h"

namespace kavro::signin {

std::string start_handoff(const std::string& start_address) {
    return start_address;
}

}  // namespace kavro::signin
