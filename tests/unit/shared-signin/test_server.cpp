/*
 * Drives the test server with one blocking curl request per control operation. The public
 * functions supply a method, a path and, for a canned reply, a JSON body; call sends them, gathers
 * the answer through collect and turns a transport failure or a status of 300 or more into
 * std::runtime_error. A setup step that fails therefore ends the test at once and cannot pass
 * unnoticed. No state is kept here between calls.
 */
#include "test_server.h"

#include <curl/curl.h>

#include <cstdlib>
#include <stdexcept>

namespace kavro::signin::test {

namespace {

// curl may deliver a body in several pieces, so each one is appended. Returning any other number
// than the bytes given would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::string call(const std::string& method, const std::string& path, const std::string& body = {}) {
    CURL* handle = curl_easy_init();
    std::string reply;
    const std::string address =
        "https://app.kavro.ir:8443" + path;  // the control port, apart from the client's
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    // JSON, not curl's default form type: the server limits form bodies to a few KiB.
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    if (method == "POST") {
        // curl keeps this pointer and does not copy the text, so body has to outlive the perform
        // call. The explicit size keeps curl from measuring the text with strlen.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 10L);
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Both are released before the checks below, so a throw leaks neither. The list goes after the
    // handle that refers to it.
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("control call failed: ") + curl_easy_strerror(result));
    // Redirects are not followed, so a 3xx counts as refused too.
    if (status >= 300) throw std::runtime_error("control call refused: " + std::to_string(status));
    return reply;
}

}  // namespace

bool in_sandbox() {
    return std::getenv("KAVRO_SANDBOX_DIR") != nullptr;
}

void reset_server() {
    call("POST", "/__test/reset");
}

void set_reply(const std::string& path, int status, const std::string& body, int head_delay_ms,
               int body_delay_ms, const nlohmann::json& headers) {
    const nlohmann::json spec = {{"path", path},
                                 {"status", status},
                                 {"body", body},
                                 {"head_delay_ms", head_delay_ms},
                                 {"body_delay_ms", body_delay_ms},
                                 {"headers", headers}};
    call("POST", "/__test/reply", spec.dump());
}

nlohmann::json recorded_requests() {
    // With exceptions off, a malformed text gives a discarded value, which becomes the same
    // exception type that call throws.
    auto value = nlohmann::json::parse(call("GET", "/__test/requests"), nullptr, false);
    if (value.is_discarded()) throw std::runtime_error("control reply is not JSON");
    return value;
}

}  // namespace kavro::signin::test
