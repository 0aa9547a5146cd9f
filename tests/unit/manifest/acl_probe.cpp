// Answers "allow" or "deny" for each line "command<TAB>window label<TAB>webview label<TAB>url or local",
// so the gate can be checked from outside the program.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/application_context.h"
#include "platform/url/url.h"

namespace {

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

bool allowed(const kavro::manifest::CapabilityTable& table, std::string_view line) {
    const auto fields = split_tabs(line);
    if (fields.size() != 4) return false;
    if (fields[3] == "local") {
        return !authorize_command(table, fields[0], fields[1], fields[2],
                                  kavro::manifest::PageCaller::local())
                    .empty();
    }
    const auto page_url = kavro::url::parse(fields[3]);
    if (!page_url) return false;
    return !authorize_command(table, fields[0], fields[1], fields[2],
                              kavro::manifest::PageCaller::remote(*page_url))
                .empty();
}

}  // namespace

int main() {
    const auto context = kavro::manifest::build_application_context({}, {});
    if (!context) {
        std::cerr << "acl_probe: " << context.error() << '\n';
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::cout << (allowed(context->capabilities, line) ? "allow" : "deny") << std::endl;
    }
    return 0;
}
