// A sign-in flow's outcome as the commands answer the page.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "framework/result.h"
#include "kavro/signin/operations.h"

namespace kavro::signin {

// The answer when the blocking task that ran a flow did not complete: it failed or was cancelled.
inline std::string worker_failure_text(std::string_view) {
    return "worker";
}

// The flow's value, or its failure's code.
inline framework::Result<bool> flow_answer(const std::expected<bool, SigninFailure>& outcome) {
    if (!outcome) return std::unexpected(std::string(outcome.error().code()));
    return *outcome;
}

}  // namespace kavro::signin
