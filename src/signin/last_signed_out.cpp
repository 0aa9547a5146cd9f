#include "src/signin/last_signed_out.h"

#include <atomic>

namespace kavro::signin {

namespace {
std::atomic<TimeMillis> last_seen{0};
}

TimeMillis last_signed_out_at() {
    return last_seen.load();
}

TimeMillis exchange_last_signed_out_at(TimeMillis value) {
    return last_seen.exchange(value);
}

}  // namespace kavro::signin
