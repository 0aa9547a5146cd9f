/*
 * Reaches the shared application core on behalf of whichever thread calls. Lookups of windows and
 * managed values lock a mutex of the core, while creating windows, sending events and asking for
 * exit are handed to the event loop. The closures given to the loop hold the shared core pointer,
 * so the core outlives a handle dropped in the meantime.
 */
#include "framework/app_handle.h"

#include <cstdio>
#include <cstdlib>

#include "framework/detail/core.h"

namespace kavro::framework {

std::optional<Window> AppHandle::window(std::string_view label) const {
    std::lock_guard lock(core_->windows_mutex);
    auto found = core_->windows.find(label);
    if (found == core_->windows.end()) return std::nullopt;
    return Window(found->second);
}

Result<Window> AppHandle::create_window(WindowBuilder builder) const {
    return core_->loop->call<Window>([core = core_, builder = std::move(builder)]() mutable {
        return detail::create_window_on_loop(*core, std::move(builder));
    });
}

Status AppHandle::emit(std::string_view event, const nlohmann::json& payload) const {
    // The name and payload are copied into the closure, because the caller's view and reference
    // may be gone when it runs. Success means only that the loop took it.
    bool queued = core_->loop->invoke([core = core_, event = std::string(event), payload] {
        detail::emit_on_loop(*core, std::nullopt, event, payload);
    });
    if (!queued) return std::unexpected(std::string(detail::loop_gone_text));
    return {};
}

Status AppHandle::emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) const {
    // Serialised on the calling thread: compact, non-ASCII escaped, and invalid UTF-8 replaced
    // instead of throwing.
    bool queued = core_->loop->invoke(
        [core = core_, event = std::string(event),
         text = payload.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace)] {
            detail::emit_text_on_loop(*core, std::nullopt, event, text);
        });
    if (!queued) return std::unexpected(std::string(detail::loop_gone_text));
    return {};
}

Status AppHandle::emit_to(std::string_view label, std::string_view event,
                          const nlohmann::json& payload) const {
    bool queued =
        core_->loop->invoke([core = core_, label = std::string(label), event = std::string(event), payload] {
            detail::emit_on_loop(*core, std::string_view(label), event, payload);
        });
    if (!queued) return std::unexpected(std::string(detail::loop_gone_text));
    return {};
}

bool AppHandle::request_exit(int code) const {
    return core_->loop->defer([core = core_, code] {
        core->exit_code = code;
        // Null outside run(), in which case only the exit code is stored.
        if (core->main_loop != nullptr) g_main_loop_quit(core->main_loop);
    });
}

void AppHandle::exit_now(int code) const {
    (void)std::fflush(nullptr);
    // _Exit runs no atexit handlers or static destructors and need not flush, hence the explicit
    // flush before it.
    std::_Exit(code);
}

Runtime& AppHandle::runtime() const {
    return core_->runtime;
}

const manifest::ApplicationContext& AppHandle::context() const {
    return core_->context;
}

bool AppHandle::manage_erased(std::type_index type, std::shared_ptr<void> value) const {
    std::lock_guard lock(core_->state_mutex);
    // emplace leaves an existing entry untouched, so the first value of a type stays and a later
    // one returns false.
    return core_->states.emplace(type, std::move(value)).second;
}

std::shared_ptr<void> AppHandle::state_erased(std::type_index type) const {
    std::lock_guard lock(core_->state_mutex);
    auto found = core_->states.find(type);
    return found == core_->states.end() ? nullptr : found->second;
}

}  // namespace kavro::framework
