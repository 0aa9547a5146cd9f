// Images of the built-in commands as gdk-pixbuf sees them: for menu and tray icons.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>

#include "framework/builtins/resources.h"

namespace kavro::framework::builtins {

// The most pixels an image may have (64 MiB of RGBA).
inline constexpr std::uint64_t max_image_pixels = 16u << 20;

// The pixbuf's pixels as RGBA, whatever its channels and row stride.
ImageResource image_of_pixbuf(GdkPixbuf* pixbuf);

// A new pixbuf holding a copy of the image.
GdkPixbuf* pixbuf_of_image(const ImageResource& image);

}  // namespace kavro::framework::builtins
