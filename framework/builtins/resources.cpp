/*
 * Keeps one table of resources per webview in a single registry held as application state, and
 * ties each table to the webview's life. page_resources makes the table on first use and connects
 * two signal handlers; adding and closing then go through it. A committed load empties the table,
 * and the end of the GTK window empties and drops it, both through free_page.
 */
#include "framework/builtins/resources.h"

#include "framework/detail/core.h"

namespace kavro::framework::builtins {

namespace {

// The resources of every webview of the run, kept as the application's managed state.
struct ResourceRegistry {
    // Counted up before it is given, so the first id is 1.
    std::uint64_t last_id = 0;
    std::map<const detail::WindowCore*, PageResources> pages;
};

std::size_t image_bytes_of(const Resource& resource) {
    const auto* image = std::get_if<std::shared_ptr<ImageResource>>(&resource);
    return image != nullptr && *image ? (*image)->rgba.size() : 0;
}

// Menu and tray pointers are dereferenced unchecked, so a stored one must not be null; an image
// needs no more than its destructor.
void release(Resource& resource) {
    if (auto* menu = std::get_if<std::shared_ptr<MenuNode>>(&resource)) release_menu(**menu);
    if (auto* tray = std::get_if<std::shared_ptr<TrayIcon>>(&resource)) release_tray(**tray);
}

void free_page(ResourceRegistry& registry, const detail::WindowCore* window, bool forget) {
    auto found = registry.pages.find(window);
    if (found == registry.pages.end()) return;
    // Released one by one and then dropped: a release may look at other resources of the page.
    auto resources = std::move(found->second.resources);
    // The reset also clears the listeners and the byte count. On a new document the entry itself
    // must stay, or page_resources would connect its signals a second time.
    found->second = PageResources{};
    for (auto& [rid, resource] : resources) release(resource);
    if (forget) registry.pages.erase(window);
}

struct Watch {
    // Weak, so a connected signal does not keep the registry alive; the window pointer serves only
    // as a map key.
    std::weak_ptr<ResourceRegistry> registry;
    const detail::WindowCore* window;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* watch = static_cast<Watch*>(data);
    if (auto registry = watch->registry.lock()) free_page(*registry, watch->window, false);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (auto registry = watch->registry.lock()) free_page(*registry, watch->window, true);
}

void delete_watch(gpointer data, GClosure*) {
    delete static_cast<Watch*>(data);
}

std::shared_ptr<ResourceRegistry> registry_of(const PageCall& call) {
    if (auto registry = call.app.state<ResourceRegistry>()) return registry;
    call.app.manage(ResourceRegistry{});
    return call.app.state<ResourceRegistry>();
}

}  // namespace

PageResources& page_resources(const PageCall& call) {
    auto registry = registry_of(call);
    detail::WindowCore& window = *call.window->core();
    auto [found, made] = registry->pages.try_emplace(&window);
    // A new document of the webview, and the webview's end, free what the page made.
    if (made && window.webview != nullptr) {
        g_signal_connect_data(window.webview, "load-changed", G_CALLBACK(on_load_changed),
                              new Watch{registry, &window}, delete_watch, GConnectFlags{});
        g_signal_connect_data(window.gtk_window, "destroy", G_CALLBACK(on_destroy),
                              new Watch{registry, &window}, delete_watch, GConnectFlags{});
    }
    return found->second;
}

std::uint64_t next_id(const PageCall& call) {
    return ++registry_of(call)->last_id;
}

Result<ResourceId> add_resource(const PageCall& call, Resource resource) {
    auto& page = page_resources(call);
    if (page.resources.size() >= resources_per_page) {
        return std::unexpected("the page holds " + std::to_string(resources_per_page) +
                               " resources already; close some first");
    }
    const std::size_t bytes = image_bytes_of(resource);
    // Written as a subtraction so that no sum can wrap; the total kept here stays within the
    // limit. With 268000000 of 268435456 bytes held, 435456 are left, and a 400 by 400 image of
    // 640000 bytes is refused.
    if (bytes > image_bytes_per_page - page.image_bytes) {
        return std::unexpected("the page's images would hold more than " +
                               std::to_string(image_bytes_per_page) + " bytes; close some first");
    }
    page.image_bytes += bytes;
    ResourceId rid = next_id(call);
    page.resources.emplace(rid, std::move(resource));
    return rid;
}

bool close_resource(const PageCall& call, ResourceId rid) {
    auto& page = page_resources(call);
    auto found = page.resources.find(rid);
    if (found == page.resources.end()) return false;
    // Taken out of the map before the release, so code that the release runs no longer finds this
    // id.
    Resource resource = std::move(found->second);
    page.resources.erase(found);
    page.image_bytes -= image_bytes_of(resource);
    release(resource);
    return true;
}

}  // namespace kavro::framework::builtins
