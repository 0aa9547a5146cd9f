// The application context's default window icon, on every window the framework opens.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "framework/detail/core.h"

namespace kavro::framework::detail {

void use_default_window_icon(const manifest::Icon& icon) {
    const std::size_t stride = std::size_t{icon.width} * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != stride * icon.height) return;
    // The pixels are the program's own and live as long as it: the image refers to them without a copy.
    GdkPixbuf* image =
        gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                 static_cast<int>(icon.height), static_cast<int>(stride), nullptr, nullptr);
    // The default of every window, dialogs included, that has no icon of its own.
    gtk_window_set_default_icon(image);
    g_object_unref(image);
}

}  // namespace kavro::framework::detail
