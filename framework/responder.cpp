/*
 * Every way of answering, destruction and replacement included, ends in answer(), where one atomic
 * exchange picks the single caller that runs the deliver function.
 */
#include "framework/responder.h"

#include <utility>

namespace kavro::framework {

struct Responder::State {
    explicit State(Deliver deliver_in) : deliver(std::move(deliver_in)) {}
    Deliver deliver;
    std::atomic<bool> answered{false};  // several threads may race to answer; one wins
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>(std::move(deliver))) {}

// Leaves the source with a null state, so its destructor answers nobody.
Responder::Responder(Responder&& other) noexcept = default;

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        answer(std::unexpected(std::string(unanswered_text)));
        state_ = std::move(other.state_);
    }
    return *this;
}

Responder::~Responder() {
    answer(std::unexpected(std::string(unanswered_text)));
}

bool Responder::can_answer() const {
    // Only a snapshot: another thread may answer right after, so rely on what answer() returns.
    return state_ && !state_->answered.load();
}

bool Responder::resolve(nlohmann::json value) {
    return answer(std::move(value));
}

bool Responder::reject(std::string text) {
    return answer(std::unexpected(std::move(text)));
}

bool Responder::answer(CommandResult result) {
    if (!state_ || state_->answered.exchange(true)) return false;
    // Moved into a local, so whatever the function captured is released when this call returns.
    auto deliver = std::move(state_->deliver);
    if (deliver) deliver(std::move(result));
    return true;
}

}  // namespace kavro::framework
