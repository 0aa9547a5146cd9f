// The maker's installed programs, as the Windows uninstall registry lists them, through one PowerShell query.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/page_call.h"
#include "framework/result.h"
#include "framework/runtime.h"

namespace kavro::korvan {

// The query: UTF-8 output, the three uninstall locations in order, the entries whose publisher and key name
// match the maker's name, written as one compact JSON array.
extern const std::string installed_programs_query;

// PowerShell's arguments for the query.
std::vector<std::string> installed_query_arguments();

// Completes `location` from `icon` when it is missing or empty: the folder of the icon's program.
nlohmann::json installed_program_fields(nlohmann::json value);

// The list from PowerShell's standard output; anything unexpected gives the empty list.
nlohmann::json installed_programs_from_output(std::string_view output);

// Runs the query and gives the list; never fails (a PowerShell that cannot be started gives the empty list).
nlohmann::json korvan_installed_task();

framework::Task<framework::CommandResult> kavro_korvan_installed(const framework::PageCall& call);

}  // namespace kavro::korvan
