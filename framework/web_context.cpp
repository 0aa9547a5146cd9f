// The web context that every webview of the application shares.
#include <webkit2/webkit2.h>

#include "framework/detail/core.h"

namespace kavro::framework::detail {

namespace {

// The program saves nothing that a page offers: its own downloads go through its page commands. Left alone,
// WebKit would save whatever a page, or any frame inside it, downloads into the download folder or HOME
// without asking anyone.
void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
    webkit_download_cancel(download);
}

}  // namespace

WebKitWebContext* ensure_web_context(AppCore& app) {
    if (app.web_context != nullptr) return app.web_context;
    app.web_context = webkit_web_context_new();
    // The pages shown are remote: keep the web processes in WebKit's sandbox.
    webkit_web_context_set_sandbox_enabled(app.web_context, TRUE);
    register_own_scheme(app, app.web_context);
    g_signal_connect(app.web_context, "download-started", G_CALLBACK(cancel_download), nullptr);
    return app.web_context;
}

}  // namespace kavro::framework::detail
