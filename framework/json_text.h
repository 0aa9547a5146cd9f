// Reading a JSON text into an nlohmann::json value, fast for large texts (page calls carry megabytes of file
// data as one string). The value is the one nlohmann::json::parse gives for the same text, except that an
// escaped lone surrogate, which nlohmann refuses, reads as U+FFFD.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavro::framework {

// The value of `text`, or none where the text is not one JSON value (nlohmann's strict parse fails, also
// after each escaped lone surrogate is read as U+FFFD).
std::optional<nlohmann::json> read_json_text(std::string_view text);

}  // namespace kavro::framework
