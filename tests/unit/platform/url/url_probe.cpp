// url_probe: one JSON line {"input": ..., "base": ... or null} per line on standard input, one JSON line with
// the eleven getters (or {"failure": true}) per line on standard output.
#include <iostream>
#include <string>

#include "platform/url/url.h"
#include "tests/unit/platform/url/wpt_data.h"

namespace {

nlohmann::json probe(const nlohmann::json& request) {
    const std::string input = request.at("input").get<std::string>();
    const nlohmann::json& base = request.contains("base") ? request.at("base") : nlohmann::json();
    const auto url = base.is_null() ? kavro::url::parse(input, nullptr)
                                    : kavro::url::parse(input, base.get<std::string>());
    if (!url) return {{"failure", true}};
    return {
        {"href", kavro::url::href(*url)},         {"origin", kavro::url::origin(*url)},
        {"protocol", kavro::url::protocol(*url)}, {"username", kavro::url::username(*url)},
        {"password", kavro::url::password(*url)}, {"host", kavro::url::host(*url)},
        {"hostname", kavro::url::hostname(*url)}, {"port", kavro::url::port(*url)},
        {"pathname", kavro::url::pathname(*url)}, {"search", kavro::url::search(*url)},
        {"hash", kavro::url::hash(*url)},
    };
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    int status = 0;
    while (std::getline(std::cin, line)) {
        nlohmann::json answer;
        try {
            answer = probe(nlohmann::json::parse(kavro::url::testing::replace_lone_surrogates(line)));
        } catch (const nlohmann::json::exception& e) {
            std::cerr << "url_probe: bad request line: " << e.what() << '\n';
            answer = {{"error", e.what()}};
            status = 1;
        }
        std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    std::cout.flush();
    return status;
}
