#include "src/window/window_ctl.h"

#include "framework/arguments.h"
#include "src/window/window_sizes.h"

namespace kavro::window {
namespace {

framework::CommandResult answer(const framework::Status& status) {
    if (!status) return std::unexpected(status.error());
    return nullptr;
}

framework::CommandResult window_ctl(const framework::PageCall& call) {
    namespace args = framework::args;
    auto window = args::calling_window(call);
    if (!window) return std::unexpected(window.error());
    auto op = args::text(call, "op");
    if (!op) return std::unexpected(op.error());
    auto width = args::optional_number(call, "width");
    if (!width) return std::unexpected(width.error());
    auto height = args::optional_number(call, "height");
    if (!height) return std::unexpected(height.error());
    return apply_window_op(*window, *op, *width, *height);
}

}  // namespace

framework::CommandResult apply_window_op(const framework::Window& window, std::string_view op,
                                         std::optional<double> width, std::optional<double> height) {
    if (op == "size") {
        // Leaving fullscreen and maximization only prepares the resize; their errors are not the page's.
        (void)window.set_fullscreen(false);
        (void)window.unmaximize();
        if (auto sized = window.set_size(held_size(width, height, window_ctl_size_limits)); !sized) {
            return std::unexpected(sized.error());
        }
        (void)window.center();
        return nullptr;
    }
    if (op == "front") {
        (void)window.show();
        return answer(window.set_focus());
    }
    if (op == "close") return answer(window.close());
    if (op == "framed") return answer(window.set_decorations(true));
    if (op == "frameless") return answer(window.set_decorations(false));
    if (op == "maximize") return answer(window.maximize());
    if (op == "fullscreen") return answer(window.set_fullscreen(true));
    return std::unexpected("kavro_window_ctl: unknown op");
}

// The window operations are carried to the event-loop thread by the framework; the task waits for each.
framework::Task<framework::CommandResult> kavro_window_ctl(const framework::PageCall& call) {
    co_return window_ctl(call);
}

}  // namespace kavro::window
