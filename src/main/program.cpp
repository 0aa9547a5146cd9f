#include "src/main/program.h"

#include <optional>

#include "framework/application.h"
#include "platform/fatal.h"
#include "src/main/application_title.h"
#include "src/main/dispatch.h"
#include "src/main/env_flag.h"
#include "src/main/setup.h"
#include "src/main/start_address.h"

namespace kavro::app {

int run_shell(manifest::ApplicationContext context, std::span<const std::string> args) {
    // Before the shell starts any thread, so that every process it starts inherits them too.
    ensure_env_flag("WEBKIT_DISABLE_DMABUF_RENDERER");
    ensure_env_flag("WEBKIT_DISABLE_COMPOSITING_MODE");

    std::string start_address = choose_start_address(args);
    SetupInput input{application_title(), std::move(start_address)};
    // A fatal message of the hook is printed once the loop has ended, never from inside a GLib callback.
    std::optional<std::string> fatal_message;
    framework::Application shell(
        std::move(context), command_dispatch,
        [&fatal_message, input = std::move(input)](framework::AppHandle app) {
            auto done = start_setup(std::move(app), input);
            if (done) return framework::Status{};
            if (done.error().fatal) fatal_message = done.error().text;
            return framework::Status(std::unexpected(done.error().text));
        },
        base64_member_of);
    auto exit_code = shell.run();
    if (fatal_message) platform::fatal(*fatal_message);
    if (!exit_code) platform::fatal("error while running kavro desktop shell: " + exit_code.error());
    return *exit_code;
}

}  // namespace kavro::app
