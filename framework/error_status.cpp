/*
 * Maps a GLib error domain and code, or a refused certificate's flags, to a status number, and
 * decides separately whether an error counts as a load failure at all. A code means something only
 * within its domain, so both lookups compare the domain first. Nothing is kept between calls.
 */
#include "framework/error_status.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace kavro::framework {

// Domains are quarks obtained at run time, which a switch cannot take, hence the chain of ifs.
// Whatever no branch names ends as web_error_unknown: a restricted port under WEBKIT_POLICY_ERROR
// is a load failure for is_load_failure, yet its status here is 0.
int web_error_status(GQuark domain, int code) {
    if (domain == WEBKIT_NETWORK_ERROR) {
        return code == WEBKIT_NETWORK_ERROR_CANCELLED ? web_error_operation_canceled : web_error_unknown;
    }
    if (domain == G_RESOLVER_ERROR) return web_error_host_name_not_resolved;
    if (domain == G_TLS_ERROR) {
        switch (code) {
            case G_TLS_ERROR_CERTIFICATE_REQUIRED:
                return web_error_client_certificate_contains_errors;
            default:
                return web_error_certificate_is_invalid;
        }
    }
    if (domain == G_IO_ERROR) {
        switch (code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_PROXY_FAILED:
                return web_error_cannot_connect;
            case G_IO_ERROR_TIMED_OUT:
            case G_IO_ERROR_CANCELLED:
                return web_error_timeout;
            // GLib gives G_IO_ERROR_BROKEN_PIPE the same value, so a broken pipe lands here too
            // and cannot have a case of its own.
            case G_IO_ERROR_CONNECTION_CLOSED:
                return web_error_connection_reset;
            case G_IO_ERROR_NOT_CONNECTED:
                return web_error_disconnected;
            case G_IO_ERROR_PROXY_AUTH_FAILED:
            case G_IO_ERROR_PROXY_NEED_AUTH:
                return web_error_valid_proxy_authentication_required;
            default:
                return web_error_unknown;
        }
    }
    if (domain == SOUP_SESSION_ERROR) {
        switch (code) {
            case SOUP_SESSION_ERROR_PARSING:
            case SOUP_SESSION_ERROR_ENCODING:
                return web_error_http_invalid_server_response;
            case SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS:
            case SOUP_SESSION_ERROR_REDIRECT_NO_LOCATION:
            case SOUP_SESSION_ERROR_REDIRECT_BAD_URI:
                return web_error_redirect_failed;
            default:
                return web_error_unknown;
        }
    }
    return web_error_unknown;
}

bool is_load_failure(GQuark domain, int code) {
    if (domain == WEBKIT_NETWORK_ERROR) {
        return code != WEBKIT_NETWORK_ERROR_CANCELLED && code != WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL;
    }
    // A port the engine never connects to cannot be loaded as surely as one that refuses.
    if (domain == WEBKIT_POLICY_ERROR) return code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT;
    return domain != WEBKIT_DOWNLOAD_ERROR && domain != WEBKIT_PLUGIN_ERROR;
}

// Several flags can be set at once and the first match wins: expired together with bad identity
// gives 2, not 1. Flags not tested here, such as an unknown authority, give 5.
int web_error_status_for_certificate(GTlsCertificateFlags flags) {
    if (flags & G_TLS_CERTIFICATE_EXPIRED) return web_error_certificate_expired;
    if (flags & G_TLS_CERTIFICATE_REVOKED) return web_error_certificate_revoked;
    if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return web_error_certificate_common_name_is_incorrect;
    return web_error_certificate_is_invalid;
}

}  // namespace kavro::framework
