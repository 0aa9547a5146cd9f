#include "src/remote/engine_operations.h"

#include <string>

#include "platform/process.h"
#include "src/remote/engine_info.h"
#include "src/remote/engine_run.h"
#include "src/remote/password_rule.h"
#include "src/remote/powershell_command.h"

namespace kavro::remote {

namespace {

std::unexpected<std::string> failure(std::string_view text) {
    return std::unexpected(std::string(text));
}

}  // namespace

framework::CommandResult start_engine_service(const EngineSearch& search) {
    const auto engine = find_engine(search);
    if (!engine) return failure(engine_missing_text);
    auto powershell = platform::start_process({.program = "powershell",
                                               .arguments = {"-NoProfile", "-NonInteractive", "-Command",
                                                             install_service_command(engine->string())},
                                               .no_console = true});
    if (!powershell) return failure(powershell.error());
    (void)powershell->wait();
    return nullptr;
}

framework::CommandResult set_engine_password(const EngineSearch& search, std::string_view password) {
    if (!follows_password_rule(password)) return failure(bad_password_text);
    const auto engine = find_engine(search);
    if (!engine) return failure(engine_missing_text);
    // The elevated engine runs without a window of its own: nothing to read from or show.
    (void)platform::run_process(
        {.program = "pkexec",
         .arguments = {engine->string(), std::string(password_switch), std::string(password)},
         .input = platform::InputMode::empty,
         .output = platform::OutputMode::discard,
         .error = platform::OutputMode::discard,
         .no_console = true});
    return nullptr;
}

framework::CommandResult make_new_engine_password(const EngineSearch& search) {
    const auto engine = find_engine(search);
    if (!engine) return failure(engine_missing_text);
    if (auto printed = run_engine(*engine, new_password_switch); !printed) return failure(printed.error());
    return nullptr;
}

framework::CommandResult read_engine_info(const EngineSearch& search) {
    const auto engine = find_engine(search);
    if (!engine) return info_without_engine();
    auto printed = run_engine(*engine, info_switch);
    if (!printed) return failure(printed.error());
    return info_from_engine_output(*printed);
}

}  // namespace kavro::remote
