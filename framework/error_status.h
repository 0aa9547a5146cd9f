// Navigation failures in WebView2's web error status numbers, which the program's pages show.
#pragma once

#include <gio/gio.h>
#include <glib.h>

namespace kavro::framework {

enum WebErrorStatus : int {
    kWebErrorUnknown = 0,
    kWebErrorCertificateCommonNameIsIncorrect = 1,
    kWebErrorCertificateExpired = 2,
    kWebErrorClientCertificateContainsErrors = 3,
    kWebErrorCertificateRevoked = 4,
    kWebErrorCertificateIsInvalid = 5,
    kWebErrorServerUnreachable = 6,
    kWebErrorTimeout = 7,
    kWebErrorHttpInvalidServerResponse = 8,
    kWebErrorConnectionAborted = 9,
    kWebErrorConnectionReset = 10,
    kWebErrorDisconnected = 11,
    kWebErrorCannotConnect = 12,
    kWebErrorHostNameNotResolved = 13,
    kWebErrorOperationCanceled = 14,
    kWebErrorRedirectFailed = 15,
    kWebErrorUnexpectedError = 16,
    kWebErrorValidProxyAuthenticationRequired = 18,
};

// The status of a load failure. WebKit's own cancellation (a navigation replaced or stopped) is the only
// "cancelled"; a GIO cancellation is what a stalled TLS handshake ends with, so it counts as a timeout.
int web_error_status(GQuark domain, int code);
inline int web_error_status(const GError* error) {
    return error == nullptr ? kWebErrorUnknown : web_error_status(error->domain, error->code);
}

// The status of a TLS certificate refused by the engine, from its flags.
int web_error_status_for_certificate(GTlsCertificateFlags flags);

}  // namespace kavro::framework
