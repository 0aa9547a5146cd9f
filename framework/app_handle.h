// The running application's handle: copyable, usable from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/result.h"
#include "framework/runtime.h"
#include "framework/window.h"
#include "framework/window_builder.h"

namespace kavro::manifest {
struct ApplicationContext;
}

namespace kavro::framework {

namespace detail {
struct AppCore;
}

class AppHandle {
  public:
    explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

    std::optional<Window> window(std::string_view label) const;
    // Fails when a window with the builder's label exists already.
    Result<Window> create_window(WindowBuilder builder) const;

    // Delivers the event to the listeners of every webview.
    Status emit(std::string_view event, const nlohmann::json& payload) const;
    // As emit, with the payload's members in the order they were added.
    Status emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) const;
    // Delivers the event to the listeners of the webview labelled `label` only.
    Status emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) const;

    // Asks the event loop to end with this exit code; false when the request cannot be delivered (the loop is
    // not running any more).
    bool request_exit(int code) const;
    // For when the loop is gone: flushes the standard streams and ends the process at once.
    [[noreturn]] void exit_now(int code) const;

    // Registers a managed value unless one of its type is registered; true when this value was taken.
    template <class T>
    bool manage(T value) const {
        return manage_erased(typeid(T), std::make_shared<T>(std::move(value)));
    }
    // The same for a value made in place, which need not be movable (one holding its own mutex, say).
    template <class T>
    bool manage(std::shared_ptr<T> value) const {
        return manage_erased(typeid(T), std::move(value));
    }
    // The managed value of type T, or null when none is registered.
    template <class T>
    std::shared_ptr<T> state() const {
        return std::static_pointer_cast<T>(state_erased(typeid(T)));
    }

    Runtime& runtime() const;
    const manifest::ApplicationContext& context() const;

    const std::shared_ptr<detail::AppCore>& core() const { return core_; }

  private:
    bool manage_erased(std::type_index type, std::shared_ptr<void> value) const;
    std::shared_ptr<void> state_erased(std::type_index type) const;

    std::shared_ptr<detail::AppCore> core_;
};

}  // namespace kavro::framework
