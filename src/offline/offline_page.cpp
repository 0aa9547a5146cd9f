#include "src/offline/offline_page.h"

#include <utility>

#include "src/offline/offline_page_html.h"

namespace kavro::offline {

bool offline_page_handler(framework::Window& window, const framework::NavigationFailure& failure,
                          const std::string& title, const std::string& start_address) {
    if (failure.web_error_status == cancelled_navigation_status) return true;
    const std::string page = offline_page_html(title, error_line(failure.web_error_status), start_address);
    // Shown in place of the failed address; when it cannot be shown the window keeps what it has.
    (void)window.load_alternate_html(page, failure.uri);
    return true;
}

void register_offline_page(const framework::Window& main_window, std::string title,
                           std::string start_address) {
    (void)main_window.on_navigation_failed(
        [title = std::move(title), start_address = std::move(start_address)](
            framework::Window& window, const framework::NavigationFailure& failure) {
            return offline_page_handler(window, failure, title, start_address);
        });
}

}  // namespace kavro::offline
