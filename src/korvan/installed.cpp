#include "src/korvan/installed.h"

#include "platform/process.h"
#include "platform/text.h"
#include "src/korvan/blocking_failure.h"
#include "src/korvan/maker_names.h"
#include "src/korvan/windows_path.h"
#include "src/main/blocking_work.h"

namespace kavro::korvan {

using nlohmann::json;

const std::string installed_programs_query =
    "[Console]::OutputEncoding=[Text.Encoding]::UTF8; "
    "$list=@(); "
    "foreach($location in @("
    "'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*',"
    "'HKLM:\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*',"
    "'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*'"
    ")){"
    "Get-ItemProperty -Path $location -ErrorAction SilentlyContinue | "
    "Where-Object { ([string]$_.Publisher + ' ' + [string]$_.PSChildName) -match '" +
    std::string(maker_name_persian) + "|" + std::string(maker_name_latin) +
    "' } | "
    "ForEach-Object { "
    "$version=[string]$_.KavroVersion; if($version -eq ''){ $version=[string]$_.DisplayVersion }; "
    "$list+=[pscustomobject]@{key=[string]$_.PSChildName; name=[string]$_.DisplayName; version=$version; "
    "location=[string]$_.InstallLocation; icon=[string]$_.DisplayIcon} "
    "}"
    "}; "
    "ConvertTo-Json -InputObject $list -Compress";

std::vector<std::string> installed_query_arguments() {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
            "Bypass",     "-Command",        installed_programs_query};
}

json installed_program_fields(json value) {
    if (!value.is_object()) return value;
    const auto location = value.find("location");
    if (location != value.end() && location->is_string() &&
        !location->get_ref<const std::string&>().empty()) {
        return value;
    }
    const auto icon = value.find("icon");
    if (icon == value.end() || !icon->is_string()) return value;
    std::string_view program = icon->get_ref<const std::string&>();
    const std::size_t first = program.find_first_not_of('"');
    program = first == std::string_view::npos ? std::string_view{} : program.substr(first);
    program = program.substr(0, program.find_last_not_of('"') + 1);
    // Windows appends the icon's index after a comma.
    program = program.substr(0, program.find(','));
    const auto folder = windows_parent(program);
    if (!folder) return value;
    value["location"] = std::string(*folder);
    return value;
}

json installed_programs_from_output(std::string_view output) {
    const std::string text = platform::decode_utf8_lossy(output);
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    std::string_view rest = text;
    while (rest.starts_with(byte_order_mark)) rest.remove_prefix(byte_order_mark.size());
    rest = platform::trim_white_space(rest);
    // The JSON reader would skip a byte-order mark of its own; one left here (after white space) is no JSON.
    if (rest.starts_with(byte_order_mark)) return json::array();
    json parsed = json::parse(rest, nullptr, false);
    if (parsed.is_discarded()) return json::array();
    if (parsed.is_object()) return json::array({installed_program_fields(std::move(parsed))});
    if (!parsed.is_array()) return json::array();
    for (auto& entry : parsed) entry = installed_program_fields(std::move(entry));
    return parsed;
}

json korvan_installed_task() {
    const platform::ProcessSpec spec{.program = "powershell",
                                     .arguments = installed_query_arguments(),
                                     .input = platform::InputMode::empty,
                                     .output = platform::OutputMode::capture,
                                     .error = platform::OutputMode::capture,
                                     .no_console = true};
    auto finished = platform::run_process(spec);
    if (!finished) return json::array();
    return installed_programs_from_output(finished->output);
}

framework::Task<framework::CommandResult> kavro_korvan_installed(const framework::PageCall& call) {
    const auto query = []() -> framework::CommandResult { return korvan_installed_task(); };
    co_return co_await app::run_blocking_work(call.app.runtime(), query, blocking_failure_text);
}

}  // namespace kavro::korvan
