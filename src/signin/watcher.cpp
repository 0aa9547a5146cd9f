#include "src/signin/watcher.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "kavro/signin/folder.h"
#include "kavro/signin/log.h"
#include "kavro/signin/operations.h"
#include "platform/url/url.h"
#include "src/signin/last_signed_out.h"

namespace kavro::signin {

namespace {
constexpr auto watch_interval = std::chrono::milliseconds(1500);
}

bool signed_out_elsewhere_check(const framework::Window& window, const std::string& start_address) {
    const TimeMillis marker = read_signed_out_at(shared_signin_dir());
    if (marker > last_signed_out_at()) {
        // Two checks at once may both get here; each then clears and loads, which is harmless.
        exchange_last_signed_out_at(marker);
        signin_log("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
        (void)window.clear_browsing_data();
        if (const auto start = url::parse(start_address))
            return window.navigate(url::href(*start)).has_value();
    }
    return window.current_address().has_value();
}

void check_on_focus(const framework::Window& window, const std::string& start_address) {
    // The handler lives in the window and goes with it; it keeps its own copy of the address.
    (void)window.on_focus_gained([start_address](framework::Window& focused) {
        (void)signed_out_elsewhere_check(focused, start_address);
    });
}

void signin_watch_loop(framework::Window window, const std::string& start_address) {
    do {
        std::this_thread::sleep_for(watch_interval);
    } while (signed_out_elsewhere_check(window, start_address));
}

bool watch_signed_out_elsewhere(const framework::Window& main_window, const std::string& start_address) {
    if (!shared_signin_enabled()) return true;
    check_on_focus(main_window, start_address);
    try {
        // Nobody joins the watcher: the program's exit does not wait for it, and a gone window ends it.
        std::thread(signin_watch_loop, main_window, start_address).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace kavro::signin
