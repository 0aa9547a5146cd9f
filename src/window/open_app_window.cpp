#include "src/window/open_app_window.h"

#include <unistd.h>

#include <vector>

#include "framework/arguments.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "src/window/platform_address.h"

namespace kavro::window {
namespace {

std::string refusal_text(AddressRefusal refusal) {
    switch (refusal) {
        case AddressRefusal::no_panel_address:
            return "kavro_open_app_window: no panel address";
        case AddressRefusal::bad_address:
            return "bad address";
        case AddressRefusal::foreign_host:
            break;
    }
    return "foreign host refused";
}

}  // namespace

std::expected<std::string, std::string> own_executable_path() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::unexpected(platform::last_os_error().text());
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);  // the path may have been cut short
    }
}

framework::CommandResult kavro_open_app_window(const framework::PageCall& call) {
    auto asked_url = framework::args::text(call, "url");
    if (!asked_url) return std::unexpected(asked_url.error());
    auto address = platform_page_address(*asked_url);
    if (!address) return std::unexpected(refusal_text(address.error()));
    auto program = own_executable_path();
    if (!program) return std::unexpected(program.error());
    platform::ProcessSpec spec;
    spec.program = std::move(*program);
    spec.arguments = {url::href(*address)};
    if (auto started = platform::start_detached(std::move(spec)); !started) {
        return std::unexpected(started.error());
    }
    return nullptr;
}

}  // namespace kavro::window
