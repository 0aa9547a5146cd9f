/*
 * Builds and recognises addresses of the application's own origin and answers WebKit's requests
 * for them from memory. register_own_scheme hands serve_own_page to a web context with the AppCore
 * as its data. Each request is then looked up by path in the page table and answered through
 * finish_with, as a page or a 404.
 */
#include "framework/uri_scheme.h"

#include <webkit2/webkit2.h>

#include "framework/detail/core.h"

namespace kavro::framework {

std::string own_page_address(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string address(own_origin);
    return address.append("/").append(path);
}

bool is_own_origin(const url::Url& address) {
    // The host is optional, so it is tested before it is read. A port or credentials make the
    // address foreign.
    return address.scheme == own_scheme && address.host && *address.host == "localhost" && !address.port &&
           address.username.empty() && address.password.empty();
}

namespace detail {

namespace {

void finish_with(WebKitURISchemeRequest* request, int status, const char* reason, const char* mime,
                 const void* data, std::size_t size) {
    // g_bytes_new copies the data, so the caller's buffer may go as soon as this returns.
    GBytes* bytes = g_bytes_new(data, size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response, mime);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Serves the built-in page table of the application context; a path that is not in it is not found.
void serve_own_page(WebKitURISchemeRequest* request, gpointer data) {
    const auto& pages = static_cast<AppCore*>(data)->context.pages;
    std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) path = "index.html";
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto address = url::parse(uri != nullptr ? uri : "");
    if (address && is_own_origin(*address)) {
        for (const auto& page : pages) {
            if (page.path == path) {
                std::string mime(page.mime_type);
                finish_with(request, 200, "OK", mime.c_str(), page.bytes.data(), page.bytes.size());
                return;
            }
        }
    }
    static constexpr char not_found_body[] = "not found";
    // The terminating zero is left out: 9 bytes are sent of an array of 10.
    finish_with(request, 404, "Not Found", "text/plain", not_found_body, sizeof not_found_body - 1);
}

}  // namespace

void register_own_scheme(AppCore& app, WebKitWebContext* context) {
    std::string scheme(own_scheme);
    // The context keeps a plain pointer to app, so app must outlive the requests it serves.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_own_page, &app, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          scheme.c_str());
}

}  // namespace detail
}  // namespace kavro::framework
