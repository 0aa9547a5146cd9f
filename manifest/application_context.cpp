/*
 * Assembles the start-up context from the header's product constants, the default icon and the
 * caller's pages and scripts. The version parse and the capability table can fail, so both run
 * before the context is filled, and a failure returns only its error text.
 */
#include "manifest/application_context.h"

#include <utility>

#include "manifest/default_icon.h"
#include "manifest/permissions.h"

namespace kavro::manifest {

std::expected<ApplicationContext, std::string> build_application_context(
    BuiltinPageTable pages, std::vector<std::string_view> page_api_scripts) {
    Configuration configuration;
    configuration.product_name = product_name;
    configuration.version = product_version;
    configuration.identifier = product_identifier;
    configuration.freeze_prototype = false;
    configuration.built_in_pages_dir = "../dist-stub";

    auto version = parse_semantic_version(product_version);
    if (!version) return std::unexpected(version.error());
    PackageInfo package{product_name, std::move(*version), product_authors, product_description};

    auto capabilities = build_capability_table(build_app_permission_table());
    if (!capabilities) return std::unexpected(capabilities.error());

    ApplicationContext context;
    context.configuration = std::move(configuration);
    // Pages, scripts and icon pixels are views, copied without the data behind them, so that
    // storage must outlive the context.
    context.pages = pages;
    context.default_icon = Icon{default_icon_rgba, default_icon_width, default_icon_height};
    context.package = std::move(package);
    context.page_api_scripts = std::move(page_api_scripts);
    context.capabilities = std::move(*capabilities);
    return context;
}

}  // namespace kavro::manifest
