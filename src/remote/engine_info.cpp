#include "src/remote/engine_info.h"

#include "platform/text.h"

namespace kavro::remote {

namespace {

std::string_view skip_leading_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        const auto code_point = platform::next_code_point(text, next);
        if (!code_point || !platform::is_white_space(*code_point)) break;
        begin = next;
    }
    return text.substr(begin);
}

std::string_view first_object_line(std::string_view output) {
    while (true) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (skip_leading_white_space(line).starts_with('{')) return line;
        if (end == std::string_view::npos) return "{}";
        output.remove_prefix(end + 1);
    }
}

}  // namespace

nlohmann::json info_without_engine() {
    return {{"installed", false}};
}

nlohmann::json info_from_engine_output(std::string_view output) {
    nlohmann::json info = nlohmann::json::parse(first_object_line(output), nullptr, false);
    if (!info.is_object()) info = nlohmann::json::object();
    info["installed"] = true;
    const auto service = info.find("service");
    const bool service_runs = service != info.end() && service->is_boolean() && service->get<bool>();
    if (!service_runs) info["id"] = nullptr;
    return info;
}

}  // namespace kavro::remote
