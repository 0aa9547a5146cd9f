#include "src/main/setup.h"

#include <memory>

#include "framework/window_builder.h"
#include "manifest/application_context.h"
#include "platform/url/url.h"
#include "src/bridge/page_bridge_script.h"
#include "src/downloads/download_slot.h"
#include "src/main/application_title.h"
#include "src/main/boot_language.h"
#include "src/main/main_window_script.h"
#include "src/offline/offline_page.h"
#include "src/signin/handoff.h"
#include "src/signin/watcher.h"

namespace kavro::app {

std::expected<std::string, SetupFailure> main_window_first_page(const std::string& first_address) {
    if (!first_address.starts_with("http")) return "index.html";
    const auto parsed = url::parse(first_address);
    if (!parsed) return std::unexpected(SetupFailure{"invalid start address", true});
    return url::href(*parsed);
}

std::expected<void, SetupFailure> start_setup(framework::AppHandle app, const SetupInput& input) {
    // A type that is already registered keeps its value.
    app.manage(std::make_shared<downloads::DownloadSlots>());

    const std::string first_address = signin::start_handoff(input.start_address);
    auto first_page = main_window_first_page(first_address);
    if (!first_page) return std::unexpected(first_page.error());

    const auto& configuration = app.context().configuration;
    const std::string language =
        boot_language({configuration.product_name, configuration.identifier, std::nullopt});

    framework::WindowBuilder main_window;
    main_window.label = "main";
    main_window.url = std::move(*first_page);
    main_window.title = input.title;
    main_window.inner_size = {1280, 800};
    main_window.min_inner_size = framework::LogicalSize{480, 360};
    // A page whose web process ended starts again from the Start address, never from a used session address.
    main_window.reload_address = main_window_first_page(input.start_address).value_or(main_window.url);
    main_window.initialization_script =
        main_window_script(input.start_address, language, bridge::page_bridge_script());
    auto created = app.create_window(std::move(main_window));
    if (!created) return std::unexpected(SetupFailure{created.error(), false});

    if (input.start_address.starts_with("http")) {
        offline::register_offline_page(*created, application_title(), input.start_address);
    }
    if (!signin::watch_signed_out_elsewhere(*created, input.start_address)) {
        return std::unexpected(SetupFailure{"failed to spawn thread", true});
    }
    return {};
}

}  // namespace kavro::app
