#include "manifest/default_icon.h"

#include <cstddef>

namespace kavro::manifest {
namespace {

using Pixels = std::array<std::uint8_t, std::size_t{default_icon_width} * default_icon_height * 4>;

// A clock face: a dark ring on a light dial, hands at ten past ten, drawn once at compile time.
constexpr Pixels draw_clock() {
    Pixels pixels{};
    constexpr int size = static_cast<int>(default_icon_width);
    const auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const auto at = static_cast<std::size_t>(y * size + x) * 4;
        pixels[at] = r;
        pixels[at + 1] = g;
        pixels[at + 2] = b;
        pixels[at + 3] = 255;
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance from the centre (7.5, 7.5), doubled to stay in integers.
            const int dx = 2 * x + 1 - size;
            const int dy = 2 * y + 1 - size;
            const int d2 = dx * dx + dy * dy;
            if (d2 <= 13 * 13) put(x, y, 246, 246, 240);
            if (d2 > 11 * 11 && d2 <= 15 * 15) put(x, y, 34, 78, 140);
        }
    }
    // Minute hand up, hour hand towards two o'clock, a dot at the centre.
    for (int y = 3; y <= 7; ++y) put(7, y, 30, 30, 30);
    put(8, 7, 30, 30, 30);
    put(9, 6, 30, 30, 30);
    put(10, 5, 30, 30, 30);
    put(8, 8, 200, 40, 40);
    put(7, 8, 200, 40, 40);
    return pixels;
}

}  // namespace

constinit const Pixels default_icon_rgba = draw_clock();

}  // namespace kavro::manifest
