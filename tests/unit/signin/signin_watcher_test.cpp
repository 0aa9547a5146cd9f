// The watcher's check on a real window: the focus handler runs it on the event-loop thread when the window
// gains the focus, and a closed window ends the watcher loop at its next check.
#include "src/signin/watcher.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "framework/application.h"
#include "framework/detail/core.h"
#include "framework/page_api_script.h"
#include "manifest/application_context.h"
#include "src/signin/last_signed_out.h"
#include "tests/unit/shared-signin/test_env.h"

namespace kavro::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string start = "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9";

bool wait_until(auto condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The focus-in event GTK sends when the window manager gives the window the focus.
gboolean send_focus_in(gpointer data) {
    auto* widget = GTK_WIDGET(static_cast<GtkWindow*>(data));
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->focus_change.in = TRUE;
    gtk_widget_send_focus_change(widget, event);
    gdk_event_free(event);
    return G_SOURCE_REMOVE;
}

TEST(SigninWatcher, FocusChecksAtOnceAndAClosedWindowEndsTheLoop) {
    TempFolder temp;
    const fs::path folder = temp.path() / "signin";
    fs::create_directories(folder);
    ScopedEnv dir("KAVRO_SIGNIN_DIR", folder.string());
    const auto write_marker = [&](const char* value) { std::ofstream(folder / "signed-out-at") << value; };

    auto context = manifest::build_application_context({}, {framework::page_api_script()});
    ASSERT_TRUE(context.has_value());
    std::thread driver;
    bool checked_on_focus = false;
    bool loop_ended = false;
    framework::Application app(
        std::move(*context), [](framework::PageCall&) { return false; },
        [&](framework::AppHandle handle) -> framework::Status {
            framework::WindowBuilder builder;
            builder.label = "main";
            builder.url = "about:blank";
            auto window = handle.create_window(builder);
            if (!window) return std::unexpected(window.error());
            check_on_focus(*window, start);
            driver = std::thread([&, handle, window = *window] {
                write_marker("42");
                g_main_context_invoke(nullptr, send_focus_in, window.core()->gtk_window);
                checked_on_focus = wait_until([] { return last_signed_out_at() == 42; });

                // Closing the window ends the program's loop; the watcher's next check then sees a newer
                // marker, cannot load the Start address any more, and ends.
                std::thread watcher(signin_watch_loop, window, start);
                (void)window.close();
                write_marker("43");
                watcher.join();
                loop_ended = last_signed_out_at() == 43;
                (void)handle.request_exit(0);  // in case the close did not end the loop
            });
            return {};
        });
    const auto code = app.run();
    driver.join();
    ASSERT_TRUE(code.has_value()) << code.error();
    EXPECT_TRUE(checked_on_focus);
    EXPECT_TRUE(loop_ended);
}

// Every thread started without attributes asks for this stack until the guard ends: more than the address
// space holds, so no such thread can start.
class UnstartableThreads {
  public:
    UnstartableThreads() {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 48);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~UnstartableThreads() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }
    UnstartableThreads(const UnstartableThreads&) = delete;
    UnstartableThreads& operator=(const UnstartableThreads&) = delete;

  private:
    pthread_attr_t saved_;
};

TEST(SigninWatcher, AWatcherThreadThatCannotStartIsReported) {
    ScopedEnv on("KAVRO_SHARED_SIGNIN", "1");
    auto context = manifest::build_application_context({}, {framework::page_api_script()});
    ASSERT_TRUE(context.has_value());
    std::optional<bool> started;
    framework::Application app(
        std::move(*context), [](framework::PageCall&) { return false; },
        [&](framework::AppHandle handle) -> framework::Status {
            framework::WindowBuilder builder;
            builder.label = "main";
            builder.url = "about:blank";
            auto window = handle.create_window(builder);
            if (!window) return std::unexpected(window.error());
            {
                UnstartableThreads guard;
                started = watch_signed_out_elsewhere(*window, start);
            }
            (void)window->close();
            (void)handle.request_exit(0);
            return {};
        });
    const auto code = app.run();
    ASSERT_TRUE(code.has_value()) << code.error();
    EXPECT_EQ(started, std::optional<bool>(false));
}

}  // namespace
}  // namespace kavro::signin
