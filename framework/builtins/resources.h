// Resources that pages make through the built-in commands (images, menus and their items, tray icons): each
// belongs to the webview that made it, is named by an id that no other resource of the run ever gets, and is
// freed by plugin:resources|close, when the webview's document goes away, or when the webview closes.
// Event-loop thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/page_call.h"
#include "framework/result.h"

namespace kavro::framework::detail {
struct WindowCore;
}

namespace kavro::framework::builtins {

using ResourceId = std::uint64_t;

// RGBA pixels, 4 bytes a pixel, row by row.
struct ImageResource {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct MenuNode;
struct TrayIcon;

using Resource =
    std::variant<std::shared_ptr<ImageResource>, std::shared_ptr<MenuNode>, std::shared_ptr<TrayIcon>>;

// What one webview holds.
struct PageResources {
    std::map<ResourceId, Resource> resources;
    std::map<std::uint64_t, std::string> app_listeners;  // listener id -> event name
    std::size_t image_bytes = 0;                         // the pixels of its images
};

// A webview may hold this many resources at once; past it a new one is refused, so a page cannot grow the
// program's memory without bound.
inline constexpr std::size_t resources_per_page = 4096;
// The pixels of a webview's images, all together, stay within this many bytes (4 of the largest images).
inline constexpr std::size_t image_bytes_per_page = std::size_t{256} << 20;

// The resources of the calling webview; made on first use, freed with the webview's document.
PageResources& page_resources(const PageCall& call);

// An id that this run has not given before (resources and listeners share the sequence).
std::uint64_t next_id(const PageCall& call);

// Adds a resource for the calling webview and gives its id; fails past resources_per_page or
// image_bytes_per_page.
Result<ResourceId> add_resource(const PageCall& call, Resource resource);

// The calling webview's resource `rid` of type T, or a failure naming the id.
template <class T>
Result<std::shared_ptr<T>> find_resource(const PageCall& call, ResourceId rid, std::string_view kind) {
    auto& page = page_resources(call);
    auto found = page.resources.find(rid);
    if (found == page.resources.end()) {
        return std::unexpected("resource " + std::to_string(rid) + " not found");
    }
    if (auto* value = std::get_if<std::shared_ptr<T>>(&found->second)) return *value;
    return std::unexpected("resource " + std::to_string(rid) + " is not " + std::string(kind));
}

// Frees one resource of the calling webview; false when it holds none of that id.
bool close_resource(const PageCall& call, ResourceId rid);

// Runs when a resource is freed, for the kinds that hold something outside the program (menus shown in a
// window, tray icons on the desktop).
void release_menu(MenuNode& menu);
void release_tray(TrayIcon& tray);

}  // namespace kavro::framework::builtins
