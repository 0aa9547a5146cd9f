#include "src/window/open_window.h"

#include "framework/arguments.h"
#include "framework/window_builder.h"
#include "src/bridge/page_bridge_script.h"
#include "src/main/start_address.h"
#include "src/window/further_window_script.h"
#include "src/window/platform_address.h"
#include "src/window/window_label.h"
#include "src/window/window_sizes.h"

namespace kavro::window {
namespace {

constexpr AddressRefusalTexts refusal_texts{"kavro_open_window: no panel address",
                                            "kavro_open_window: bad address",
                                            "kavro_open_window: foreign host refused"};

framework::CommandResult open_window(const framework::PageCall& call) {
    namespace args = framework::args;
    auto asked_url = args::text(call, "url");
    if (!asked_url) return std::unexpected(asked_url.error());
    auto width = args::optional_number(call, "width");
    if (!width) return std::unexpected(width.error());
    auto height = args::optional_number(call, "height");
    if (!height) return std::unexpected(height.error());
    auto asked_label = args::optional_text(call, "label");
    if (!asked_label) return std::unexpected(asked_label.error());
    auto title = args::optional_text(call, "title");
    if (!title) return std::unexpected(title.error());

    auto address = platform_page_address(*asked_url);
    if (!address) return std::unexpected(std::string(refusal_text(address.error(), refusal_texts)));

    std::string label = further_window_label(*asked_label);
    if (auto existing = call.app.window(label)) {
        (void)existing->show();
        (void)existing->set_focus();
        return nullptr;
    }

    framework::WindowBuilder builder;
    builder.label = std::move(label);
    builder.url = url::href(*address);
    builder.title = title->has_value() ? std::move(**title) : std::string(default_window_title);
    builder.inner_size = held_size(*width, *height, further_window_size_limits);
    builder.focused = true;
    // Further windows always carry the built-in panel address, whatever the command line chose.
    builder.initialization_script =
        further_window_script(url::href(*app::built_in_start_url()), bridge::page_bridge_script());
    auto created = call.app.create_window(std::move(builder));
    if (!created) return std::unexpected(created.error());
    (void)created->set_focus();
    return nullptr;
}

}  // namespace

// The framework carries the window's creation to the event-loop thread; the task waits for it.
framework::Task<framework::CommandResult> kavro_open_window(const framework::PageCall& call) {
    co_return open_window(call);
}

}  // namespace kavro::window
