// A web content process that ends (it crashed, or was killed, or ran out of memory) leaves its webview empty
// for good unless something loads it again: the window is reloaded, and a page whose process keeps ending is
// given up on.
#include <chrono>
#include <string>

#include "framework/detail/core.h"
#include "framework/error_status.h"

namespace kavro::framework::detail {

void on_web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    // The program never ends a web process itself; an end it asked for would need no help.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto self = static_cast<WindowCore*>(data)->shared_from_this();
    if (self->webview != view) return;
    std::string address = self->reload_address;
    if (address.empty()) {
        std::lock_guard lock(self->address_mutex);
        address = self->address;
    }
    if (address.empty()) return;  // nothing was shown yet; the engine goes on with what it was loading
    address = first_address(address);
    if (self->process_ends.note_end(std::chrono::steady_clock::now())) {
        webkit_web_view_load_uri(view, address.c_str());
        return;
    }
    // Three ends within 30 s: no more reloads. A window with a failure handler (the main window's offline
    // page) shows what it shows for a page that cannot be loaded.
    if (self->failure_handlers.empty()) return;
    NavigationFailure failure;
    failure.uri = std::move(address);
    failure.web_error_status = web_error_unexpected_error;
    failure.message = "the web process ended";
    Window window(self);
    auto handlers = self->failure_handlers;
    for (auto& handler : handlers) (void)handler(window, failure);
}

}  // namespace kavro::framework::detail
