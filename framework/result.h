// Results of framework operations: a value or a failure text.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace kavro::framework {

// Every operation that can fail says why in a plain text.
template <class T>
using Result = std::expected<T, std::string>;

// An operation with nothing to give back but its success.
using Status = std::expected<void, std::string>;

// What a page command answers: a JSON value resolves the page's promise, a text rejects it.
using CommandResult = std::expected<nlohmann::json, std::string>;

}  // namespace kavro::framework
