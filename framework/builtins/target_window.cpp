/*
 * Picks the window a built-in command works on and builds the JSON for its geometry. target_window
 * hands back a core whose GTK window exists, which scale_of needs. The scaled functions take
 * logical pixels and a scale, and give both the physical and the logical form.
 */
#include "framework/builtins/target_window.h"

#include "framework/arguments.h"

namespace kavro::framework::builtins {

using nlohmann::json;

Result<std::shared_ptr<detail::WindowCore>> target_window(const PageCall& call) {
    auto label = args::optional_text(call, "label");
    if (!label) return std::unexpected(label.error());
    std::shared_ptr<detail::WindowCore> window;
    if (*label) {
        auto named = call.app.window(**label);
        if (!named) return std::unexpected("window `" + **label + "` not found");
        window = named->core();
    } else {
        auto calling = args::calling_window(call);
        if (!calling) return std::unexpected(calling.error());
        window = calling->core();
    }
    // A core can outlive its GTK window, so holding the pointer does not yet mean that the window
    // is open.
    if (window->gtk_window == nullptr) return std::unexpected("window `" + window->label + "` is closed");
    return window;
}

int scale_of(const detail::WindowCore& window) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(window.gtk_window));
}

json point_json(std::int64_t x, std::int64_t y) {
    return json{{"x", x}, {"y", y}};
}

json size_json(std::int64_t width, std::int64_t height) {
    return json{{"width", width}, {"height", height}};
}

json scaled_position(int x, int y, int scale) {
    // Widened before multiplying, since the product may not fit an int: 1500000000 at scale 2 is
    // 3000000000. A position of -100, 40 at scale 2 gives physical -200, 80 and logical -100, 40.
    return json{{"physical", point_json(std::int64_t{x} * scale, std::int64_t{y} * scale)},
                {"logical", point_json(x, y)}};
}

json scaled_size(int width, int height, int scale) {
    return json{{"physical", size_json(std::int64_t{width} * scale, std::int64_t{height} * scale)},
                {"logical", size_json(width, height)}};
}

json scaled_bounds(GdkRectangle r, int scale) {
    auto bounds = [](std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
        return json{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
    };
    return json{{"physical", bounds(std::int64_t{r.x} * scale, std::int64_t{r.y} * scale,
                                    std::int64_t{r.width} * scale, std::int64_t{r.height} * scale)},
                {"logical", bounds(r.x, r.y, r.width, r.height)}};
}

}  // namespace kavro::framework::builtins
