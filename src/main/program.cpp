#include "src/main/program.h"

#include "framework/application.h"
#include "src/main/application_title.h"
#include "src/main/dispatch.h"
#include "src/main/env_flag.h"
#include "src/main/fatal.h"
#include "src/main/setup.h"
#include "src/main/start_address.h"

namespace kavro::app {

int run_shell(manifest::ApplicationContext context, std::span<const std::string> args) {
    // Before the shell starts any thread, so that every process it starts inherits them too.
    ensure_env_flag("WEBKIT_DISABLE_DMABUF_RENDERER");
    ensure_env_flag("WEBKIT_DISABLE_COMPOSITING_MODE");

    std::string start_address = choose_start_address(args);
    SetupInput input{application_title(), std::move(start_address)};
    framework::Application shell(
        std::move(context), command_dispatch,
        [input = std::move(input)](framework::AppHandle app) { return start_setup(std::move(app), input); });
    auto exit_code = shell.run();
    if (!exit_code) fatal("error while running kavro desktop shell: " + exit_code.error());
    return *exit_code;
}

}  // namespace kavro::app
