/*
 * Runs the application on a GTK main loop. run() opens the core's loop for work, queues the setup
 * hook as an idle source and blocks until something quits the main loop. It then closes the loop,
 * destroys the windows still registered, and returns the setup failure or exit code recorded in
 * the core.
 */
#include "framework/application.h"

#include <exception>
#include <string>

#include "framework/call_key.h"
#include "framework/detail/core.h"

namespace kavro::framework {

namespace detail {

// Members initialise in declaration order, so context and call_key must stay declared before
// page_api_source, which reads both.
AppCore::AppCore(manifest::ApplicationContext context_in, CommandHandler handler_in, SetupHook setup_in,
                 Base64Members base64_members_in)
    : context(std::move(context_in)),
      handler(std::move(handler_in)),
      setup(std::move(setup_in)),
      base64_members(std::move(base64_members_in)),
      call_key(make_call_key()),
      page_api_source(framework::page_api_source(context.page_api_scripts, call_key)) {}

}  // namespace detail

namespace {

gboolean run_setup(gpointer data) {
    auto& core = *static_cast<detail::AppCore*>(data);
    if (core.setup) {
        Status status;
        try {
            status = core.setup(AppHandle(core.shared_from_this()));
        } catch (const std::exception& failure) {
            // Nothing may unwind into the event loop; a hook that threw failed with its text.
            status = std::unexpected(std::string(failure.what()));
        }
        if (!status) {
            core.setup_failure = status.error();
            // Returns control to run(), which looks at setup_failure before exit_code.
            g_main_loop_quit(core.main_loop);
        }
    }
    // Removes the idle source, so the hook is not called again.
    return G_SOURCE_REMOVE;
}

}  // namespace

Application::Application(manifest::ApplicationContext context, CommandHandler handler, SetupHook setup,
                         Base64Members base64_members)
    : core_(std::make_shared<detail::AppCore>(std::move(context), std::move(handler), std::move(setup),
                                              std::move(base64_members))) {}

Application::~Application() = default;

AppHandle Application::handle() const {
    return AppHandle(core_);
}

Result<int> Application::run() {
    if (!gtk_init_check(nullptr, nullptr)) {
        return std::unexpected(std::string("cannot open a connection to the display"));
    }
    detail::use_default_window_icon(core_->context.default_icon);
    core_->main_loop = g_main_loop_new(nullptr, FALSE);
    core_->loop->open();
    // The source gets a raw pointer; core_ keeps the core alive while the loop runs.
    g_idle_add(run_setup, core_.get());
    g_main_loop_run(core_->main_loop);
    core_->loop->close();

    std::vector<std::shared_ptr<detail::WindowCore>> remaining;
    {
        // The windows are copied out under the lock and destroyed after its release, so a destroy
        // handler that locks windows_mutex or edits the map can neither deadlock nor break the
        // iteration.
        std::lock_guard lock(core_->windows_mutex);
        for (auto& [label, window] : core_->windows) remaining.push_back(window);
    }
    for (auto& window : remaining) {
        if (window->gtk_window != nullptr) gtk_widget_destroy(GTK_WIDGET(window->gtk_window));
    }
    g_main_loop_unref(core_->main_loop);
    core_->main_loop = nullptr;
    if (core_->setup_failure) return std::unexpected("setup failed: " + *core_->setup_failure);
    return core_->exit_code;
}

}  // namespace kavro::framework
