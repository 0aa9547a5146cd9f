// Start-up: builds the application context, takes the command-line sign-in modes, prepares the webview's
// environment and runs the shell with the page command dispatch and the setup hook.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "framework/page_api_script.h"
#include "manifest/application_context.h"
#include "platform/fatal.h"
#include "src/main/program.h"
#include "src/main/signin_switch.h"
#include "src/main/stack_thread.h"
#include "src/signin/signin_modes.h"

namespace {

using ContextResult = std::expected<kavro::manifest::ApplicationContext, std::string>;

ContextResult context_creation_thread() {
    return kavro::manifest::build_application_context({}, {kavro::framework::page_api_script()});
}

// Built on a thread of its own with a deep stack; only the failure behaviour is fixed.
kavro::manifest::ApplicationContext build_context() {
    std::optional<ContextResult> built;
    if (!kavro::app::run_on_thread_with_stack(kavro::app::context_thread_stack_bytes,
                                              [&] { built.emplace(context_creation_thread()); })) {
        kavro::platform::fatal("unable to create thread with 8MiB stack");
    }
    if (!built->has_value()) {
        (void)std::fprintf(stderr, "the generated application context failed during its creation: %s\n",
                           built->error().c_str());
        // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread exists yet.
        std::exit(kavro::platform::fatal_exit_code);
    }
    return std::move(**built);
}

}  // namespace

int main(int argc, char** argv) {
    kavro::manifest::ApplicationContext context = build_context();

    // The name the desktop groups this program's windows by.
    g_set_prgname(std::string{context.configuration.identifier}.c_str());

    const std::vector<std::string> args(argv, argv + argc);
    switch (kavro::app::find_signin_switch(args)) {
        case kavro::app::SigninSwitch::state:
            kavro::signin::run_signin_state_mode();
        case kavro::app::SigninSwitch::signout:
            kavro::signin::run_signout_mode();
        case kavro::app::SigninSwitch::none:
            break;
    }

    return kavro::app::run_shell(std::move(context), args);
}
