// One call of a page command, as the framework hands it to the program's command handler.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app_handle.h"
#include "framework/responder.h"
#include "framework/window.h"
#include "platform/url/url.h"

namespace kavro::framework {

// Raw bytes, when the page passed a Uint8Array or an ArrayBuffer instead of arguments.
using BytesPayload = std::vector<std::uint8_t>;
using Payload = std::variant<nlohmann::json, BytesPayload>;

// The bytes of a large base64 member of the arguments, decoded where the call arrived (see
// Base64Members): the member is then absent from the payload. `bytes` stays valid as long as `keeper` lives.
struct DecodedBase64 {
    std::string member;
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<const void> keeper;
};

// Who made the call, as the gate saw and allowed it: commands read this instead of asking the window again,
// so a task never sees another address than the one the gate authorized.
struct Caller {
    std::string label;                        // the calling window's label
    std::shared_ptr<const url::Url> address;  // the document the calling webview showed; never null
    bool local = false;                       // true for the application's own origin
};

// Accepting a call means taking all of it: move the call (or at least its responder) out of the handler's
// argument and answer through the responder once.
struct PageCall {
    std::string command;
    Payload payload;
    // The window whose webview made the call; empty when the calling webview is not its window's one webview.
    std::optional<Window> window;
    Caller caller;
    AppHandle app;
    Responder responder;
    std::optional<DecodedBase64> decoded_base64{};
};

}  // namespace kavro::framework
