/*
 * Decides whether a page call may run, then passes an admitted call to the program's handler. Both
 * steps answer refusals with the texts built here, and admit_call must succeed before
 * hand_to_program is used.
 */
#include "framework/gate.h"

#include "framework/call_key.h"
#include "framework/uri_scheme.h"
#include "manifest/capability.h"

namespace kavro::framework {

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

Result<Caller> admit_call(const manifest::ApplicationContext& context, std::string_view call_key,
                          const CallAtGate& call) {
    // Only the top frame's page API holds the key: calls from any other frame are refused.
    if (!call.key || !call_key_matches(call_key, *call.key) || call.address == nullptr) {
        return std::unexpected(not_allowed_text(call.command));
    }
    const bool local = is_own_origin(*call.address);
    const auto page = local ? manifest::PageCaller::local() : manifest::PageCaller::remote(*call.address);
    // An empty result means that no capability grants the command to this window and page. The
    // refusal text is the same as for a wrong key.
    if (manifest::authorize_command(context.capabilities, call.command, call.window_label, call.window_label,
                                    page)
            .empty()) {
        return std::unexpected(not_allowed_text(call.command));
    }
    return Caller{std::string(call.window_label), call.address, local};
}

void hand_to_program(const CommandHandler& handler, PageCall& call) {
    bool taken = false;
    try {
        taken = handler && handler(call);
    } catch (const std::exception& failure) {
        call.responder.reject(failure.what());
        return;
    }
    // An empty handler counts as not taking the call. A handler that returns false must leave the
    // command and responder in place, since both are used here.
    if (!taken) call.responder.reject(not_found_text(call.command));
}

}  // namespace kavro::framework
