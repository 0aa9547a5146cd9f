#include "framework/responder.h"

#include <utility>

namespace kavro::framework {

Responder::Responder(Deliver deliver) : deliver_(std::move(deliver)) {}

Responder::Responder(Responder&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        answer(std::unexpected(std::string(kUnansweredText)));
        deliver_ = std::exchange(other.deliver_, nullptr);
    }
    return *this;
}

Responder::~Responder() {
    answer(std::unexpected(std::string(kUnansweredText)));
}

bool Responder::resolve(nlohmann::json value) {
    return answer(std::move(value));
}

bool Responder::reject(std::string text) {
    return answer(std::unexpected(std::move(text)));
}

bool Responder::answer(CommandResult result) {
    Deliver deliver = std::exchange(deliver_, nullptr);
    if (!deliver) return false;
    deliver(std::move(result));
    return true;
}

}  // namespace kavro::framework
