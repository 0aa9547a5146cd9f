#include "framework/error_status.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace kavro::framework {

int web_error_status(GQuark domain, int code) {
    if (domain == WEBKIT_NETWORK_ERROR) {
        return code == WEBKIT_NETWORK_ERROR_CANCELLED ? kWebErrorOperationCanceled : kWebErrorUnknown;
    }
    if (domain == G_RESOLVER_ERROR) return kWebErrorHostNameNotResolved;
    if (domain == G_TLS_ERROR) {
        switch (code) {
            case G_TLS_ERROR_CERTIFICATE_REQUIRED:
                return kWebErrorClientCertificateContainsErrors;
            default:
                return kWebErrorCertificateIsInvalid;
        }
    }
    if (domain == G_IO_ERROR) {
        switch (code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_PROXY_FAILED:
                return kWebErrorCannotConnect;
            case G_IO_ERROR_TIMED_OUT:
            case G_IO_ERROR_CANCELLED:
                return kWebErrorTimeout;
            case G_IO_ERROR_CONNECTION_CLOSED:
                return kWebErrorConnectionReset;
            case G_IO_ERROR_NOT_CONNECTED:
                return kWebErrorDisconnected;
            case G_IO_ERROR_PROXY_AUTH_FAILED:
            case G_IO_ERROR_PROXY_NEED_AUTH:
                return kWebErrorValidProxyAuthenticationRequired;
            default:
                return kWebErrorUnknown;
        }
    }
    if (domain == SOUP_SESSION_ERROR) {
        switch (code) {
            case SOUP_SESSION_ERROR_PARSING:
            case SOUP_SESSION_ERROR_ENCODING:
                return kWebErrorHttpInvalidServerResponse;
            case SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS:
            case SOUP_SESSION_ERROR_REDIRECT_NO_LOCATION:
            case SOUP_SESSION_ERROR_REDIRECT_BAD_URI:
                return kWebErrorRedirectFailed;
            default:
                return kWebErrorUnknown;
        }
    }
    return kWebErrorUnknown;
}

int web_error_status_for_certificate(GTlsCertificateFlags flags) {
    if (flags & G_TLS_CERTIFICATE_EXPIRED) return kWebErrorCertificateExpired;
    if (flags & G_TLS_CERTIFICATE_REVOKED) return kWebErrorCertificateRevoked;
    if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return kWebErrorCertificateCommonNameIsIncorrect;
    return kWebErrorCertificateIsInvalid;
}

}  // namespace kavro::framework
