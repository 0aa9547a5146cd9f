// Talks to the stand-in platform server of the test sandbox (tests/platform-server/README.md).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kavro::signin::test {

// Whether the test runs inside the sandbox (its server, CA and Secret Service).
bool in_sandbox();

// POST /__test/reset: forgets requests, reports and canned replies.
void reset_server();

// POST /__test/reply for path; headers is an object of extra response headers.
void set_reply(const std::string& path, int status, const std::string& body, int head_delay_ms = 0,
               int body_delay_ms = 0, const nlohmann::json& headers = nlohmann::json::object());

// GET /__test/requests: the recorded requests, oldest first.
nlohmann::json recorded_requests();

}  // namespace kavro::signin::test
