// Navigation failures in WebView2's web error status numbers, which the program's pages show.
#pragma once

#include <gio/gio.h>
#include <glib.h>

namespace kavro::framework {

enum WebErrorStatus : int {
    web_error_unknown = 0,
    web_error_certificate_common_name_is_incorrect = 1,
    web_error_certificate_expired = 2,
    web_error_client_certificate_contains_errors = 3,
    web_error_certificate_revoked = 4,
    web_error_certificate_is_invalid = 5,
    web_error_server_unreachable = 6,
    web_error_timeout = 7,
    web_error_http_invalid_server_response = 8,
    web_error_connection_aborted = 9,
    web_error_connection_reset = 10,
    web_error_disconnected = 11,
    web_error_cannot_connect = 12,
    web_error_host_name_not_resolved = 13,
    web_error_operation_canceled = 14,
    web_error_redirect_failed = 15,
    web_error_unexpected_error = 16,
    web_error_valid_proxy_authentication_required = 18,
};

// The status of a load failure. WebKit's own cancellation (a navigation replaced or stopped) is the only
// "cancelled"; a GIO cancellation is what a stalled TLS handshake ends with, so it counts as a timeout.
int web_error_status(GQuark domain, int code);
inline int web_error_status(const GError* error) {
    return error == nullptr ? web_error_unknown : web_error_status(error->domain, error->code);
}

// Whether a load-failed error means that the address could not be loaded: the network, the name's
// resolution, TLS or the server failed (G_IO_ERROR, G_RESOLVER_ERROR, G_TLS_ERROR, SOUP_SESSION_ERROR,
// WEBKIT_NETWORK_ERROR's TRANSPORT, FAILED and FILE_DOES_NOT_EXIST, and WEBKIT_POLICY_ERROR's
// CANNOT_USE_RESTRICTED_PORT); an error of a domain the engine does not name counts too. The rest are
// outcomes of the engine's own choices, after which the page stays as it is: a cancelled navigation
// (WEBKIT_NETWORK_ERROR_CANCELLED: replaced or stopped), an address of a scheme the webview does not show
// (WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL), the other WEBKIT_POLICY_ERRORs (a navigation that became a
// download, or whose address or type the webview does not show) and every WEBKIT_DOWNLOAD_ERROR and
// WEBKIT_PLUGIN_ERROR.
bool is_load_failure(GQuark domain, int code);
inline bool is_load_failure(const GError* error) {
    return error == nullptr || is_load_failure(error->domain, error->code);
}

// The status of a TLS certificate refused by the engine, from its flags.
int web_error_status_for_certificate(GTlsCertificateFlags flags);

}  // namespace kavro::framework
