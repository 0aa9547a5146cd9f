/*
 * Carries the operations of a window handle to the event-loop thread, where on_window runs them on
 * the shared WindowCore. Centring relies on the frame size noted while the window is in its normal
 * state, and check_centre corrects the place on later configure events. Page loads pass through
 * load_after_clears, which queues them while a clearing of browsing data runs, and on_cleared
 * releases them. The label, the open flag and the address, which has its own mutex, are read on
 * the calling thread without the loop.
 */
#include "framework/window.h"

#include "framework/detail/core.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>

namespace kavro::framework {

namespace detail {

namespace {
constexpr const char* closed_text = "the window is closed";
}

// The core holds its application weakly, so a handle that outlives the application gets a failure
// here. The closed check belongs inside the call, because on_destroy nulls gtk_window on the loop
// thread and a check made earlier could be out of date. The captured pointer keeps the core alive
// until op has run.
Status on_window(const std::shared_ptr<WindowCore>& window, std::function<Status(WindowCore&)> op) {
    auto app = window->app.lock();
    if (!app) return std::unexpected(std::string(loop_gone_text));
    return app->loop->call<void>([window, op = std::move(op)]() -> Status {
        if (window->gtk_window == nullptr) return std::unexpected(std::string(closed_text));
        return op(*window);
    });
}

namespace {

struct CentredPlace {
    int x = 0;
    int y = 0;
};

// Where the frame's top-left corner goes for the frame to be centred on the work area of the window's
// monitor.
Result<CentredPlace> centred_place(WindowCore& w) {
    GtkWidget* widget = GTK_WIDGET(w.gtk_window);
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkWindow* surface = gtk_widget_get_window(widget);
    // A window not realized yet has no GdkWindow and so no monitor of its own. A display may also
    // name no primary monitor, hence the second fallback to the first one.
    GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface)
                                             : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return std::unexpected(std::string("no monitor to centre the window on"));
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(w.gtk_window, &width, &height);
    // A resize just asked for is not reported by the window yet; centre the size it will have.
    if (w.requested_size) {
        width = static_cast<int>(w.requested_size->width);
        height = static_cast<int>(w.requested_size->height);
    }
    // With a work area of 1920x1040 at (0, 40), a window of 800x600 and a frame adding 0 and 30, x
    // is (1920 - 800 - 0) / 2 = 560 and y is 40 + (1040 - 600 - 30) / 2 = 245.
    return CentredPlace{area.x + (area.width - width - w.normal_frame_width) / 2,
                        area.y + (area.height - height - w.normal_frame_height) / 2};
}

}  // namespace

// The position asked for is that of the frame the window manager draws around the window.
Status centre_window(WindowCore& w) {
    // Dropped first, so that on_window_state does not centre again at each later state change.
    w.centre_when_restored = false;
    auto place = centred_place(w);
    if (!place) return std::unexpected(place.error());
    gtk_window_move(w.gtk_window, place->x, place->y);
    // The move is only a request to the window manager, so the next configure events compare the
    // real frame with the place wanted, in check_centre.
    w.centre_checks_left = 3;
    return {};
}

void check_centre(WindowCore& w) {
    if (w.centre_checks_left == 0 || w.centre_when_restored) return;
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w.gtk_window));
    // Nothing is counted in these states, so the checks are kept for when the window is back to
    // normal.
    if (surface == nullptr || (gdk_window_get_state(surface) & restoring_states) != 0) return;
    // Counted even when the place turns out right; otherwise the checks would go on and undo the
    // user's own later moves.
    --w.centre_checks_left;
    // Must come before centred_place, which subtracts the frame size noted here.
    note_normal_frame(w);
    auto place = centred_place(w);
    if (!place) return;
    GdkRectangle frame;
    gdk_window_get_frame_extents(surface, &frame);
    // One pixel of difference is accepted, two are corrected.
    if (std::abs(frame.x - place->x) > 1 || std::abs(frame.y - place->y) > 1) {
        gtk_window_move(w.gtk_window, place->x, place->y);
    }
}

// Records what the frame adds to the window's own size: a frame of 800x630 around 800x600 gives 0
// and 30. When the window is unmapped or in one of the restoring states, the earlier values stay,
// since the frame measured then is not that of the normal window.
void note_normal_frame(WindowCore& w) {
    GtkWidget* widget = GTK_WIDGET(w.gtk_window);
    GdkWindow* surface = gtk_widget_get_window(widget);
    if (surface == nullptr || !gtk_widget_get_mapped(widget)) return;
    if ((gdk_window_get_state(surface) & restoring_states) != 0) return;
    GdkRectangle frame;
    gdk_window_get_frame_extents(surface, &frame);
    w.normal_frame_width = std::max(0, frame.width - gdk_window_get_width(surface));
    w.normal_frame_height = std::max(0, frame.height - gdk_window_get_height(surface));
}

}  // namespace detail

using detail::WindowCore;

const std::string& Window::label() const {
    return core_->label;
}

// A snapshot only: the window may close right after, so operations still check for themselves on
// the loop thread.
bool Window::is_open() const {
    return core_->open.load();
}

Status Window::show() const {
    return detail::on_window(core_, [](WindowCore& w) -> Status {
        gtk_widget_show(GTK_WIDGET(w.gtk_window));
        return {};
    });
}

Status Window::set_focus() const {
    return detail::on_window(core_, [](WindowCore& w) -> Status {
        gtk_window_present(w.gtk_window);
        // Focus goes to the webview so that keys reach the page.
        gtk_widget_grab_focus(GTK_WIDGET(w.webview));
        return {};
    });
}

Status Window::close() const {
    return detail::on_window(core_, [](WindowCore& w) -> Status {
        // Asks as the close button does. Success means the request was made; the window counts as
        // open until on_destroy has run.
        gtk_window_close(w.gtk_window);
        return {};
    });
}

Status Window::maximize() const {
    return detail::on_window(core_, [](WindowCore& w) -> Status {
        // Noted before the state changes, because afterwards note_normal_frame would skip the
        // window and centring would lack the normal frame's size.
        detail::note_normal_frame(w);
        gtk_window_maximize(w.gtk_window);
        return {};
    });
}

Status Window::unmaximize() const {
    return detail::on_window(core_, [](WindowCore& w) -> Status {
        gtk_window_unmaximize(w.gtk_window);
        return {};
    });
}

Status Window::set_fullscreen(bool on) const {
    return detail::on_window(core_, [on](WindowCore& w) -> Status {
        if (on) {
            detail::note_normal_frame(w);
            gtk_window_fullscreen(w.gtk_window);
        } else {
            gtk_window_unfullscreen(w.gtk_window);
        }
        return {};
    });
}

Status Window::set_decorations(bool on) const {
    return detail::on_window(core_, [on](WindowCore& w) -> Status {
        gtk_window_set_decorated(w.gtk_window, on ? TRUE : FALSE);
        return {};
    });
}

Status Window::set_size(LogicalSize size) const {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(size.width >= 1 && size.height >= 1)) return std::unexpected(std::string("invalid window size"));
    return detail::on_window(core_, [size](WindowCore& w) -> Status {
        gtk_window_resize(w.gtk_window, static_cast<int>(size.width), static_cast<int>(size.height));
        // The size the window will take: the window manager keeps it at or above the window's minimum.
        LogicalSize expected = size;
        if (w.min_inner_size) {
            expected.width = std::max(expected.width, w.min_inner_size->width);
            expected.height = std::max(expected.height, w.min_inner_size->height);
        }
        // Asking for 300x200 with a minimum of 400x300 stores 400x300. A center() right after uses
        // it, and on_configure drops it once the window reports that size.
        w.requested_size = expected;
        return {};
    });
}

Status Window::center() const {
    return detail::on_window(core_, [](WindowCore& w) -> Status {
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w.gtk_window));
        // A window that is leaving fullscreen or maximization gets its old place back from the window manager
        // when it has left; centring now would be undone then.
        if (surface != nullptr && (gdk_window_get_state(surface) & detail::restoring_states) != 0) {
            // on_window_state does the centring later, so success here means only that it is
            // pending.
            w.centre_when_restored = true;
            return {};
        }
        detail::note_normal_frame(w);
        return detail::centre_window(w);
    });
}

Result<std::string> Window::current_address() const {
    if (!core_->open.load()) return std::unexpected(std::string(detail::closed_text));
    // The loop thread writes the address in set_shown_address; the copy returned is made before
    // the lock is released.
    std::lock_guard lock(core_->address_mutex);
    return core_->address;
}

Result<url::Url> Window::current_url() const {
    if (!core_->open.load()) return std::unexpected(std::string(detail::closed_text));
    std::lock_guard lock(core_->address_mutex);
    // Text and parsed form are replaced together under this lock, so null means that this very
    // text did not parse.
    if (core_->parsed_address == nullptr) {
        return std::unexpected("the webview's address is not a URL: " + core_->address);
    }
    return *core_->parsed_address;
}

namespace {

// Loads wait for a clearing of browsing data that is still running, so that a page loaded after a clear never
// sees the data it cleared.
void load_after_clears(WindowCore& w, std::function<void(WebKitWebView*)> load) {
    // The counter and the queue have no lock and belong to the loop thread. A queued load takes
    // the view as an argument, since the window may have closed by the time it runs.
    if (w.clears_in_flight > 0) {
        w.loads_after_clear.push_back(std::move(load));
        return;
    }
    load(w.webview);
}

// Travels through WebKit as the callback's data and keeps the core alive until the clearing ends,
// even if the window closes first.
struct ClearDone {
    std::shared_ptr<WindowCore> window;
    std::shared_ptr<std::promise<Status>> waiter;  // null when nobody waits
};

void on_cleared(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back ownership of the object that clear_browsing_data allocated.
    std::unique_ptr<ClearDone> done(static_cast<ClearDone*>(data));
    GError* error = nullptr;
    Status status;
    if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
        status =
            std::unexpected(std::string(error != nullptr ? error->message : "clearing browsing data failed"));
        g_clear_error(&error);
    }
    auto& w = *done->window;
    // With two clearings running, the first to end brings the count from 2 to 1 and the loads stay
    // queued; the second releases them in the order they were asked for. A failed clearing counts
    // as well, or the loads would wait for ever.
    if (--w.clears_in_flight == 0) {
        // The queue is emptied before any load runs; clear() is there because a moved-from vector
        // has no specified content.
        auto loads = std::move(w.loads_after_clear);
        w.loads_after_clear.clear();
        if (w.webview != nullptr) {
            for (auto& load : loads) load(w.webview);
        }
    }
    if (done->waiter) done->waiter->set_value(std::move(status));
}

}  // namespace

Status Window::navigate(std::string_view address) const {
    // The text is copied because a queued load can run after the caller's view of it has gone.
    // Success means started or queued; a load that fails later is reported to the failure
    // handlers.
    return detail::on_window(core_, [target = std::string(address)](WindowCore& w) -> Status {
        load_after_clears(w,
                          [target](WebKitWebView* view) { webkit_web_view_load_uri(view, target.c_str()); });
        return {};
    });
}

Status Window::load_html(std::string_view html, std::string_view base_uri) const {
    return detail::on_window(
        core_, [content = std::string(html), base = std::string(base_uri)](WindowCore& w) {
            load_after_clears(w, [content, base](WebKitWebView* view) {
                // An empty base becomes null, for which WebKit uses about:blank.
                webkit_web_view_load_html(view, content.c_str(), base.empty() ? nullptr : base.c_str());
            });
            return Status{};
        });
}

Status Window::load_alternate_html(std::string_view html, std::string_view content_uri) const {
    return detail::on_window(
        core_, [content = std::string(html), uri = std::string(content_uri)](WindowCore& w) {
            load_after_clears(w, [content, uri](WebKitWebView* view) {
                webkit_web_view_load_alternate_html(view, content.c_str(), uri.c_str(), nullptr);
            });
            return Status{};
        });
}

// On the event-loop thread the clearing is started and later loads wait for it; another thread also waits for
// its end and gets its outcome.
Status Window::clear_browsing_data() const {
    auto app = core_->app.lock();
    // Waiting on the loop thread would block the very loop that has to deliver on_cleared.
    bool wait = !app || !app->loop->on_loop_thread();
    auto waiter = wait ? std::make_shared<std::promise<Status>>() : nullptr;
    auto started = detail::on_window(core_, [waiter](WindowCore& w) -> Status {
        WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(w.webview);
        if (data == nullptr) return std::unexpected(std::string("the webview keeps no browsing data"));
        // Counted before the clearing starts, so that each load asked for from now on is queued.
        ++w.clears_in_flight;
        // A timespan of 0 clears data of any age. The ClearDone passes to on_cleared, which frees
        // it.
        webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, on_cleared,
                                          new ClearDone{w.shared_from_this(), waiter});
        return {};
    });
    // If nothing was started, no callback will fulfil the promise. On the loop thread there is no
    // waiter, and the caller learns only that the clearing began.
    if (!started || !waiter) return started;
    // WebKit finishes the clear on the loop; if the loop ends first its callback never comes, so the wait
    // gives up once the loop is gone rather than holding this thread (and whoever joins it) for ever.
    auto finished = waiter->get_future();
    while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (!app || !app->loop->is_open()) return std::unexpected(std::string(detail::loop_gone_text));
    }
    return finished.get();
}

Status Window::on_focus_gained(FocusGainedHandler handler) const {
    return detail::on_window(core_, [handler = std::move(handler)](WindowCore& w) mutable -> Status {
        // The list is touched on the loop thread only, so it needs no lock. on_focus_in calls a
        // copy of it, so a handler added by another handler first runs at the next focus.
        w.focus_handlers.push_back(std::move(handler));
        return {};
    });
}

Status Window::on_navigation_failed(NavigationFailureHandler handler) const {
    return detail::on_window(core_, [handler = std::move(handler)](WindowCore& w) mutable -> Status {
        // Each handler runs for a failure, even after an earlier one returned true; one true is
        // enough to keep the engine's error page away.
        w.failure_handlers.push_back(std::move(handler));
        return {};
    });
}

}  // namespace kavro::framework
