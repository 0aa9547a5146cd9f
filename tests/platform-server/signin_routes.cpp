// The sign-in service's four routes and the test's control routes.
#include "server_state.h"

namespace kavro::testserver {

namespace {

// What the real service answers when the test has not asked for anything else.
CannedReply default_reply(const std::string& path) {
    if (path == "/api/sso/ticket") return {200, R"({"ticket":"tkt-0123456789abcdef-default"})"};
    if (path == "/api/sso/client-session") {
        return {
            200,
            R"({"user":{"id":"user-1","name":"Test"},"token":"access-1","refreshToken":"refresh-0123456789-default"})"};
    }
    if (path == "/api/auth/refresh")
        return {200, R"({"token":"access-2","refreshToken":"refresh-0123456789-renewed"})"};
    return {204, ""};  // logout
}

}  // namespace

void add_signin_routes(httplib::Server& server, ServerState& state, int port) {
    for (const char* path :
         {"/api/sso/ticket", "/api/sso/client-session", "/api/auth/refresh", "/api/auth/logout"}) {
        const std::string route = path;
        server.Post(route,
                    [&state, route, port](const httplib::Request& request, httplib::Response& response) {
                        state.record(request, port);
                        send_canned(state.reply_for(route).value_or(default_reply(route)), response);
                    });
    }
}

void add_control_routes(httplib::Server& server, ServerState& state) {
    server.Get("/__test/requests", [&state](const httplib::Request&, httplib::Response& response) {
        response.set_content(state.records().dump(), "application/json");
    });
    server.Get("/__test/reports", [&state](const httplib::Request&, httplib::Response& response) {
        response.set_content(state.reports().dump(), "application/json");
    });
    server.Post("/__test/reset", [&state](const httplib::Request&, httplib::Response& response) {
        state.reset();
        response.status = 204;
    });
    // {"path": "/api/...", "status": 200, "body": "...", "body_base64": "...", "content_type": "...",
    //  "head_delay_ms": 0, "body_delay_ms": 0, "headers": {"name": "value"}}
    server.Post("/__test/reply", [&state](const httplib::Request& request, httplib::Response& response) {
        const auto spec = nlohmann::json::parse(request.body, nullptr, false);
        if (!spec.is_object() || !spec.contains("path") || !spec["path"].is_string()) {
            response.status = 400;
            response.set_content("expected {\"path\": ...}", "text/plain");
            return;
        }
        CannedReply reply;
        reply.status = spec.value("status", 200);
        reply.body = spec.contains("body_base64")
                         ? decode_base64_text(spec.value("body_base64", std::string()))
                         : spec.value("body", std::string());
        if (spec.contains("headers") && spec["headers"].is_object()) {
            for (const auto& [name, value] : spec["headers"].items()) {
                if (value.is_string()) reply.headers.emplace_back(name, value.get<std::string>());
            }
        }
        reply.content_type = spec.value("content_type", std::string("application/json"));
        reply.head_delay_ms = spec.value("head_delay_ms", 0);
        reply.body_delay_ms = spec.value("body_delay_ms", 0);
        state.set_reply(spec["path"].get<std::string>(), reply);
        response.status = 204;
    });
}

}  // namespace kavro::testserver
