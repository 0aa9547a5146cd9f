// The gate of page calls, apart from the WebKit transport that carries them: the call key, the capability
// tables, and who the caller is. Plain data in and out, so it runs without a display.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/application.h"
#include "framework/page_call.h"
#include "framework/result.h"
#include "manifest/application_context.h"
#include "platform/url/url.h"

namespace kavro::framework {

std::string not_allowed_text(std::string_view command);
std::string not_found_text(std::string_view command);

// What the transport knows of one call before the gate looks at it.
struct CallAtGate {
    std::string_view command;
    std::optional<std::string_view> key;      // the call key the page sent, if any
    std::string_view window_label;            // of the calling webview's window
    std::shared_ptr<const url::Url> address;  // the document the calling webview shows; null when none
};

// The caller when the call carries the launch's key and the capability tables allow the command for that
// window and document; otherwise the "not allowed by ACL" text.
Result<Caller> admit_call(const manifest::ApplicationContext& context, std::string_view call_key,
                          const CallAtGate& call);

// Hands an admitted call to the program's handler and answers "not found" when it does not take it. A handler
// that throws answers with its failure, so nothing unwinds into the transport.
void hand_to_program(const CommandHandler& handler, PageCall& call);

}  // namespace kavro::framework
