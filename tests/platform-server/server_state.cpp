#include "server_state.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace kavro::testserver {

namespace {

// One JSON value as a line of a log file in the state folder.
void append_json_line(const std::filesystem::path& file, const nlohmann::json& value) {
    std::ofstream(file, std::ios::app)
        << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace

ServerState::ServerState(std::filesystem::path state_dir) : state_dir_(std::move(state_dir)) {}

void ServerState::record(const httplib::Request& request, int port) {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers) {
        // cpp-httplib adds the peer's address as pseudo headers.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (headers.contains(lower)) {
            headers[lower] = headers[lower].get<std::string>() + ", " + value;
        } else {
            headers[lower] = value;
        }
    }
    const auto mark = request.target.find('?');
    const std::string query = mark == std::string::npos ? "" : request.target.substr(mark + 1);
    nlohmann::json entry = {{"method", request.method}, {"path", request.path}, {"query", query},
                            {"headers", headers},       {"body", request.body}, {"port", port}};
    std::lock_guard lock(mutex_);
    records_.push_back(entry);
    append_json_line(state_dir_ / "requests.jsonl", entry);
}

nlohmann::json ServerState::records() const {
    std::lock_guard lock(mutex_);
    return nlohmann::json(records_);
}

void ServerState::set_reply(const std::string& path, CannedReply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

std::optional<CannedReply> ServerState::reply_for(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto found = replies_.find(path);
    if (found == replies_.end()) return std::nullopt;
    return found->second;
}

void ServerState::add_report(nlohmann::json report) {
    std::lock_guard lock(mutex_);
    append_json_line(state_dir_ / "reports.jsonl", report);
    reports_.push_back(std::move(report));
}

nlohmann::json ServerState::reports() const {
    std::lock_guard lock(mutex_);
    return nlohmann::json(reports_);
}

void ServerState::reset() {
    std::lock_guard lock(mutex_);
    records_.clear();
    reports_.clear();
    replies_.clear();
    std::ofstream(state_dir_ / "requests.jsonl", std::ios::trunc);
    std::ofstream(state_dir_ / "reports.jsonl", std::ios::trunc);
}

std::string decode_base64_text(const std::string& text) {
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        if (value < 0) continue;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

void send_canned(const CannedReply& reply, httplib::Response& response) {
    if (reply.head_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.head_delay_ms));
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.body_delay_ms <= 0) {
        if (!reply.body.empty() || reply.status != 204) response.set_content(reply.body, reply.content_type);
        return;
    }
    auto body = std::make_shared<std::string>(reply.body);
    const int delay = reply.body_delay_ms;
    response.set_content_provider(body->size(), reply.content_type,
                                  [body, delay](size_t offset, size_t length, httplib::DataSink& sink) {
                                      const size_t half = body->size() / 2;
                                      if (offset < half) {
                                          sink.write(body->data() + offset, half - offset);
                                          return true;
                                      }
                                      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                                      sink.write(body->data() + offset, length);
                                      return true;
                                  });
}

}  // namespace kavro::testserver
