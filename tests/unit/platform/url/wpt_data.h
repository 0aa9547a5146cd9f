// Reading the web-platform-tests URL data for the tests of the URL parser.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kavro::url::testing {

// JSON text with each lone UTF-16 surrogate escape replaced by \ufffd: the data has some, a JavaScript
// string turns them into U+FFFD on the way to UTF-8, and the JSON reader refuses them.
std::string replace_lone_surrogates(const std::string& json_text);

// The whole file parsed, or nullopt with a reason in error.
std::optional<nlohmann::json> read_json_file(const std::string& path, std::string& error);

}  // namespace kavro::url::testing
