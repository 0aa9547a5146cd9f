#include "src/remote/engine_run.h"

#include "platform/process.h"
#include "platform/text.h"

namespace kavro::remote {

std::expected<std::string, std::string> run_engine(const std::filesystem::path& engine,
                                                   std::string_view engine_switch) {
    auto ran = platform::run_process({.program = engine.string(),
                                      .arguments = {std::string(engine_switch)},
                                      .input = platform::InputMode::empty,
                                      .output = platform::OutputMode::capture,
                                      .error = platform::OutputMode::discard,
                                      .no_console = true});
    if (!ran) return std::unexpected(ran.error());
    const std::string printed = platform::decode_utf8_lossy(ran->output);
    return std::string(platform::trim_white_space(printed));
}

}  // namespace kavro::remote
