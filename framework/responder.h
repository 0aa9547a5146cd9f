// The one answer of a page call.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "framework/result.h"

namespace kavro::framework {

// Text a page receives when a command let its responder go without answering.
inline constexpr const char* unanswered_text = "the command ended without an answer";

// Owned by the command until it answers. Answers exactly once, from any thread: the first resolve, reject or
// answer goes to the page and later ones do nothing (they return false). A responder destroyed, or given
// another by assignment, without an answer rejects the page's promise with unanswered_text, so no call is
// left hanging; moving it hands the one answer on.
class Responder {
  public:
    // Receives the one answer; called exactly once, on the thread that answers.
    using Deliver = std::function<void(CommandResult)>;

    Responder() = default;  // answers nobody
    explicit Responder(Deliver deliver);
    Responder(Responder&& other) noexcept;
    Responder& operator=(Responder&& other) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    bool resolve(nlohmann::json value);
    bool reject(std::string text);
    bool answer(CommandResult result);

    // True until the answer has gone out.
    bool can_answer() const;

  private:
    struct State;
    std::shared_ptr<State> state_;  // shared only by moves; never copied
};

}  // namespace kavro::framework
