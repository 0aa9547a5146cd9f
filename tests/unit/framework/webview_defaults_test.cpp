// Real webviews on a private display: what the framework gives every window on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/application.h"
#include "framework/detail/core.h"
#include "manifest/default_icon.h"
#include "tests/unit/framework/webview_run.h"

namespace kavro::framework {
namespace {

// The window's _NET_WM_ICON as the window manager reads it: width, height, then ARGB pixels; empty when
// unset.
std::vector<std::uint32_t> window_manager_icon(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr) return {};
    GdkAtom type = GDK_NONE;
    int format = 0;
    int length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(surface, gdk_atom_intern_static_string("_NET_WM_ICON"),
                          gdk_atom_intern_static_string("CARDINAL"), 0, 1 << 20, FALSE, &type, &format,
                          &length, &data)) {
        return {};
    }
    std::vector<std::uint32_t> values;
    // Format 32 comes as C longs.
    const auto* words = reinterpret_cast<const long*>(data);
    for (std::size_t i = 0; format == 32 && i < static_cast<std::size_t>(length) / sizeof(long); ++i) {
        values.push_back(static_cast<std::uint32_t>(words[i]));
    }
    g_free(data);
    return values;
}

std::vector<std::uint32_t> expected_icon() {
    std::vector<std::uint32_t> values{manifest::default_icon_width, manifest::default_icon_height};
    const auto& rgba = manifest::default_icon_rgba;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        values.push_back(std::uint32_t{rgba[i + 3]} << 24 | std::uint32_t{rgba[i]} << 16 |
                         std::uint32_t{rgba[i + 1]} << 8 | std::uint32_t{rgba[i + 2]});
    }
    return values;
}

// Polls the window's icon on the event loop until GTK has set it on the X window.
struct IconWatch {
    GtkWindow* window = nullptr;
    AppRun* run = nullptr;
    std::vector<std::uint32_t> seen;
};

gboolean poll_icon(gpointer data) {
    auto& watch = *static_cast<IconWatch*>(data);
    watch.seen = window_manager_icon(watch.window);
    if (watch.seen.empty()) return G_SOURCE_CONTINUE;
    watch.run->finish();
    return G_SOURCE_REMOVE;
}

TEST(WebviewDefaults, AWindowShowsTheDefaultIcon) {
    AppRun run;
    IconWatch watch;
    int code = run.run(
        [&](AppHandle app, AppRun& self) -> Status {
            WindowBuilder builder;
            builder.label = "kavro-battle-1";
            builder.url = "about:blank";
            auto window = app.create_window(builder);
            if (!window) return std::unexpected(window.error());
            watch.window = window->core()->gtk_window;
            watch.run = &self;
            g_timeout_add(20, poll_icon, &watch);
            return {};
        },
        [](PageCall&, AppRun&) { return false; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(watch.seen, expected_icon());
}

}  // namespace
}  // namespace kavro::framework
