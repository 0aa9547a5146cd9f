#include "framework/error_status.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace kavro::framework {
namespace {

struct StatusCase {
    const char* name;
    GQuark domain;
    int code;
    int status;
};

TEST(ErrorStatus, LoadFailures) {
    const StatusCase cases[] = {
        {"webkit cancelled", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, 14},
        {"webkit transport", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, 0},
        {"webkit failed", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, 0},
        {"policy interrupted", WEBKIT_POLICY_ERROR,
         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, 0},
        {"gio cancelled (stalled TLS)", G_IO_ERROR, G_IO_ERROR_CANCELLED, 7},
        {"gio timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, 7},
        {"connection refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, 12},
        {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, 12},
        {"network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, 12},
        {"connection closed", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, 10},
        {"gio other", G_IO_ERROR, G_IO_ERROR_FAILED, 0},
        {"resolver not found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, 13},
        {"resolver temporary", G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, 13},
        {"tls bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, 5},
        {"tls handshake", G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, 5},
        {"tls certificate required", G_TLS_ERROR, G_TLS_ERROR_CERTIFICATE_REQUIRED, 3},
        {"soup parsing", SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING, 8},
        {"soup redirects", SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS, 15},
        {"unknown domain", g_quark_from_static_string("kavro-test-error"), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web_error_status(c.domain, c.code), c.status);
    }
    EXPECT_EQ(web_error_status(nullptr), 0);
}

// Which outcomes are failures to load the address (the offline page's case), and which are the engine's own
// choices after which the page stays.
TEST(ErrorStatus, LoadFailuresApartFromTheEnginesOwnOutcomes) {
    struct OutcomeCase {
        const char* name;
        GQuark domain;
        int code;
        bool load_failure;
    };
    const OutcomeCase cases[] = {
        {"refused connection", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true},
        {"unreachable network", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true},
        {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true},
        {"stalled TLS handshake", G_IO_ERROR, G_IO_ERROR_CANCELLED, true},
        {"gio other", G_IO_ERROR, G_IO_ERROR_FAILED, true},
        {"unresolvable name", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true},
        {"resolver temporary", G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, true},
        {"tls handshake", G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, true},
        {"tls bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true},
        {"soup parsing", SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING, true},
        {"soup redirects", SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS, true},
        {"webkit transport", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, true},
        {"webkit failed", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, true},
        {"webkit missing file", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, true},
        {"restricted port", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, true},
        {"unknown domain", g_quark_from_static_string("kavro-test-error"), 1, true},
        {"replaced or stopped", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false},
        {"another scheme", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, false},
        {"became a download", WEBKIT_POLICY_ERROR,
         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, false},
        {"cannot show the address", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, false},
        {"cannot show the type", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, false},
        {"policy failed", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FAILED, false},
        {"download cancelled", WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER, false},
        {"plugin takes the load", WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_load_failure(c.domain, c.code), c.load_failure);
    }
    EXPECT_TRUE(is_load_failure(nullptr));
}

TEST(ErrorStatus, CertificateFlags) {
    EXPECT_EQ(web_error_status_for_certificate(G_TLS_CERTIFICATE_EXPIRED), 2);
    EXPECT_EQ(web_error_status_for_certificate(G_TLS_CERTIFICATE_REVOKED), 4);
    EXPECT_EQ(web_error_status_for_certificate(G_TLS_CERTIFICATE_BAD_IDENTITY), 1);
    EXPECT_EQ(web_error_status_for_certificate(G_TLS_CERTIFICATE_UNKNOWN_CA), 5);
    EXPECT_EQ(web_error_status_for_certificate(static_cast<GTlsCertificateFlags>(
                  G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_EXPIRED)),
              2);
}

}  // namespace
}  // namespace kavro::framework
