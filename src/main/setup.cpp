#include "src/main/setup.h"

#include "framework/window_builder.h"
#include "manifest/application_context.h"
#include "platform/url/url.h"
#include "src/korvan/download_slot.h"
#include "src/main/boot_language.h"
#include "src/main/fatal.h"
#include "src/main/main_window_script.h"
#include "src/main/page_bridge_script.h"

namespace kavro::app {
namespace {

// The start-time sign-in hand-off comes with the shared sign-in commands: it may turn the Start address into
// the platform's session address. Until then the main window opens the Start address itself.
std::string start_handoff(const std::string& start_address) {
    return start_address;
}

}  // namespace

std::string main_window_first_page(const std::string& first_address) {
    if (!first_address.starts_with("http")) return "index.html";
    const auto parsed = url::parse(first_address);
    if (!parsed) fatal("invalid start address");
    return url::href(*parsed);
}

framework::Status start_setup(framework::AppHandle app, SetupInput input) {
    // A type that is already registered keeps its value.
    app.manage(korvan::KorvanDownloadSlot{});
    app.manage(korvan::UpdateDownloadSlot{});

    const std::string first_address = start_handoff(input.start_address);
    std::string first_page = main_window_first_page(first_address);

    const auto& configuration = app.context().configuration;
    const std::string language =
        boot_language({configuration.product_name, configuration.identifier, std::nullopt});

    framework::WindowBuilder main_window;
    main_window.label = "main";
    main_window.url = std::move(first_page);
    main_window.title = input.title;
    main_window.inner_size = {1280, 800};
    main_window.min_inner_size = framework::LogicalSize{480, 360};
    main_window.initialization_script = main_window_script(input.start_address, language, page_bridge_script);
    if (auto created = app.create_window(std::move(main_window)); !created) {
        return std::unexpected(created.error());
    }

    // Still to come with their own changes: the offline page handler on the main window when the Start
    // address begins with "http", and, while shared sign-in is on, the focus handler and the watcher thread
    // that notice a sign-out made in another program.
    return {};
}

}  // namespace kavro::app
