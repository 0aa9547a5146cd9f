#include "src/window/open_app_window.h"

#include "framework/arguments.h"
#include "platform/files.h"
#include "platform/process.h"
#include "src/window/platform_address.h"

namespace kavro::window {
namespace {

constexpr AddressRefusalTexts refusal_texts{"kavro_open_app_window: no panel address", "bad address",
                                            "foreign host refused"};

}  // namespace

framework::CommandResult kavro_open_app_window(const framework::PageCall& call) {
    auto asked_url = framework::args::text(call, "url");
    if (!asked_url) return std::unexpected(asked_url.error());
    auto address = platform_page_address(*asked_url);
    if (!address) return std::unexpected(std::string(refusal_text(address.error(), refusal_texts)));
    auto program = platform::own_executable_path();
    if (!program) return std::unexpected(program.error().text());
    platform::ProcessSpec spec;
    spec.program = program->string();
    spec.arguments = {url::href(*address)};
    if (auto started = platform::start_detached(std::move(spec)); !started) {
        return std::unexpected(started.error());
    }
    return nullptr;
}

}  // namespace kavro::window
