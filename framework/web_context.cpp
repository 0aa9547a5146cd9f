// The web context that every webview of the application shares.
#include <webkit2/webkit2.h>

#include "framework/detail/core.h"

namespace kavro::framework::detail {

WebKitWebContext* ensure_web_context(AppCore& app) {
    if (app.web_context != nullptr) return app.web_context;
    app.web_context = webkit_web_context_new();
    // The pages shown are remote: keep the web processes in WebKit's sandbox.
    webkit_web_context_set_sandbox_enabled(app.web_context, TRUE);
    register_own_scheme(app, app.web_context);
    // A download a page starts is saved only where the user chooses in the save dialog.
    g_signal_connect(app.web_context, "download-started", G_CALLBACK(ask_where_to_save), nullptr);
    return app.web_context;
}

}  // namespace kavro::framework::detail
