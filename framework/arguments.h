// Inputs of page commands: each command declares what it takes, in its order, and stops at the first failure.
// Failure texts follow the framework's fixed forms, e.g.
// "invalid args `op` for command `kavro_window_ctl`: command kavro_window_ctl missing required key op".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_handle.h"
#include "framework/page_call.h"
#include "framework/result.h"
#include "framework/window.h"

namespace kavro::framework::args {

// A JSON string; required (null is a type mismatch).
Result<std::string> text(const PageCall& call, std::string_view key);
// A JSON string; absent or null is none.
Result<std::optional<std::string>> optional_text(const PageCall& call, std::string_view key);
// The bytes of the base64 member `key` when the framework decoded it on arrival (PageCall::decoded_base64);
// null when it did not, and the member's text is then in the payload as any other.
const std::span<const std::uint8_t>* decoded_base64(const PageCall& call, std::string_view key);
// Any JSON number as a 64-bit float; absent or null is none.
Result<std::optional<double>> optional_number(const PageCall& call, std::string_view key);
// A JSON integer from 0 to 2^64-1; absent or null is none; negative or fractional numbers fail.
Result<std::optional<std::uint64_t>> optional_count(const PageCall& call, std::string_view key);
// Any JSON number as a 32-bit float; absent or null is 1.0.
Result<float> speech_rate(const PageCall& call, std::string_view key);
// Any JSON number as a 64-bit float; required.
Result<double> number(const PageCall& call, std::string_view key);
// A JSON integer from 0 to 2^64-1; required.
Result<std::uint64_t> count(const PageCall& call, std::string_view key);
// A JSON boolean; required, or absent or null as none.
Result<bool> boolean(const PageCall& call, std::string_view key);
Result<std::optional<bool>> optional_boolean(const PageCall& call, std::string_view key);
// A JSON array of strings; required.
Result<std::vector<std::string>> text_list(const PageCall& call, std::string_view key);
// A JSON array of integers from 0 to 2^64-1; required.
Result<std::vector<std::uint64_t>> count_list(const PageCall& call, std::string_view key);
// Bytes: the call's raw byte payload itself, or a JSON array of integers from 0 to 255 under `key`.
Result<BytesPayload> bytes(const PageCall& call, std::string_view key);

// The window of the calling webview, when that webview is its window's one webview.
Result<Window> calling_window(const PageCall& call);

// The failure text for a managed type that is not registered, naming the command's parameter `field`.
std::string state_not_managed_text(std::string_view field, std::string_view command);

// The managed value of type T, received through the parameter named `field`.
template <class T>
Result<std::shared_ptr<T>> managed(const PageCall& call, std::string_view field) {
    if (auto value = call.app.state<T>()) return value;
    return std::unexpected(state_not_managed_text(field, call.command));
}

}  // namespace kavro::framework::args
