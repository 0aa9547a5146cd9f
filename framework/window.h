// A window with its one webview: a copyable handle usable from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/result.h"
#include "framework/window_builder.h"
#include "platform/url/url.h"

namespace kavro::framework {

namespace detail {
struct WindowCore;
}

// A navigation of the webview's top frame that did not complete.
struct NavigationFailure {
    std::string uri;           // the address that failed
    int web_error_status = 0;  // WebView2's web error status numbers (framework/error_status.h)
    std::string message;       // the engine's description, for logs
};

class Window;

// Returns true when it handled the failure, which keeps the engine's own error page away.
using NavigationFailureHandler = std::function<bool(Window&, const NavigationFailure&)>;
using FocusGainedHandler = std::function<void(Window&)>;

// Every operation may be called from any thread: off the event-loop thread it is carried there and its result
// carried back. A window that has been closed answers every operation with a failure.
class Window {
  public:
    explicit Window(std::shared_ptr<detail::WindowCore> core) : core_(std::move(core)) {}

    const std::string& label() const;
    bool is_open() const;

    Status show() const;
    Status set_focus() const;
    Status close() const;
    Status maximize() const;
    Status unmaximize() const;
    Status set_fullscreen(bool on) const;
    Status set_decorations(bool on) const;
    Status set_size(LogicalSize size) const;  // inner size
    Status center() const;

    // The address of the document the webview shows at the moment of the call, as text and parsed. A
    // navigation that has not committed yet does not change it.
    Result<std::string> current_address() const;
    Result<url::Url> current_url() const;

    Status navigate(std::string_view address) const;
    // Shows html as a page with base_uri as its address.
    Status load_html(std::string_view html, std::string_view base_uri) const;
    // Shows html in place of the page at content_uri (used for an error page); the webview keeps content_uri
    // as its address.
    Status load_alternate_html(std::string_view html, std::string_view content_uri) const;
    // Clears every kind of browsing data the webview keeps (cookies, storage, caches ...).
    Status clear_browsing_data() const;

    // Handlers run on the event-loop thread; each call adds one more.
    Status on_focus_gained(FocusGainedHandler handler) const;
    Status on_navigation_failed(NavigationFailureHandler handler) const;

    const std::shared_ptr<detail::WindowCore>& core() const { return core_; }

  private:
    std::shared_ptr<detail::WindowCore> core_;
};

}  // namespace kavro::framework
