// Shared state of the stand-in platform server: the request record and the replies the test asked for.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kavro::testserver {

// A reply the test asked for, for one path.
struct CannedReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    int head_delay_ms = 0;                                     // before status and headers
    int body_delay_ms = 0;                                     // after the first half of the body
    std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
};

class ServerState {
  public:
    explicit ServerState(std::filesystem::path state_dir);

    // Appends {"method","path","query","headers","body","port"} to the record (memory and requests.jsonl).
    void record(const httplib::Request& request, int port);
    nlohmann::json records() const;

    void set_reply(const std::string& path, CannedReply reply);
    std::optional<CannedReply> reply_for(const std::string& path) const;

    // Arbitrary JSON values posted by test pages (the panel routes' report endpoint uses this).
    void add_report(nlohmann::json report);
    nlohmann::json reports() const;

    void reset();
    const std::filesystem::path& state_dir() const { return state_dir_; }

  private:
    std::filesystem::path state_dir_;
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> records_;
    std::vector<nlohmann::json> reports_;
    std::map<std::string, CannedReply> replies_;
};

// Standard base64 (white space skipped, padding optional) to bytes; for test bodies only.
std::string decode_base64_text(const std::string& text);

// Sends reply (with its delays) as the response.
void send_canned(const CannedReply& reply, httplib::Response& response);

void add_signin_routes(httplib::Server& server, ServerState& state, int port);
void add_control_routes(httplib::Server& server, ServerState& state);
// Test pages of the panel, and any GET path a test gave a reply with "/__test/reply"; their own file.
void add_panel_routes(httplib::Server& server, ServerState& state, int port);

}  // namespace kavro::testserver
