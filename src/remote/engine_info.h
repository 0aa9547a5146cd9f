// The answer of kavro_rd_info, made from what the engine printed for "--kavro-info".
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace kavro::remote {

// No engine: {"installed": false}.
nlohmann::json info_without_engine();

// The first line (split at line feeds, one ending carriage return dropped) that starts with '{' after leading
// white space, else "{}"; read as JSON, or an empty object when it is not valid. `installed` is set to true,
// and `id` to null unless `service` is the JSON value true; every other member is passed on.
nlohmann::json info_from_engine_output(std::string_view output);

}  // namespace kavro::remote
