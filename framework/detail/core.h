// The shared state behind AppHandle and Window. Internal to the framework.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/application.h"
#include "framework/detail/loop_dispatcher.h"
#include "framework/process_ends.h"
#include "framework/runtime.h"
#include "framework/window.h"
#include "manifest/application_context.h"

namespace kavro::framework::detail {

struct AppCore;

struct WindowCore : std::enable_shared_from_this<WindowCore> {
    std::string label;
    std::weak_ptr<AppCore> app;

    // Event-loop thread only. Null once the window is destroyed.
    GtkWindow* gtk_window = nullptr;
    WebKitWebView* webview = nullptr;
    std::vector<FocusGainedHandler> focus_handlers;
    std::vector<NavigationFailureHandler> failure_handlers;
    std::optional<int> tls_failure_status;      // from the TLS failure that precedes a load failure
    std::optional<LogicalSize> requested_size;  // a resize the window manager has not confirmed yet
    std::optional<LogicalSize> min_inner_size;  // the window's own lower bound, which a resize cannot pass
    bool centre_when_restored = false;          // centre once the window leaves fullscreen or maximization
    // What the window manager's frame adds to the window's size, noted before the window goes fullscreen or
    // maximized: a window just restored from them still reports the frame it had there.
    int normal_frame_width = 0;
    int normal_frame_height = 0;
    // After a centring, the next few reports of the window's place check it against the frame the window
    // manager reports by then, which may have changed meanwhile (a window just restored reports its old one).
    int centre_checks_left = 0;
    std::map<std::string, std::set<std::uint64_t>, std::less<>> listeners;  // event name -> page listener ids
    std::string reload_address;  // loaded when the web process ends; empty: the address shown then
    ProcessEnds process_ends;
    int clears_in_flight = 0;
    std::vector<std::function<void(WebKitWebView*)>> loads_after_clear;

    // Any thread.
    std::atomic<bool> open{true};
    mutable std::mutex address_mutex;
    std::string address;  // of the document the webview shows, kept up to date on the loop thread
    std::shared_ptr<const url::Url> parsed_address;  // the same, parsed once; null when it is not a URL
};

struct AppCore : std::enable_shared_from_this<AppCore> {
    AppCore(manifest::ApplicationContext context_in, CommandHandler handler_in, SetupHook setup_in,
            Base64Members base64_members_in);

    const manifest::ApplicationContext context;
    const CommandHandler handler;
    const SetupHook setup;
    const Base64Members base64_members;
    const std::string call_key;         // per launch, known only to the page API script
    const std::string page_api_source;  // the page API scripts, each given the call key
    const std::shared_ptr<LoopDispatcher> loop = std::make_shared<LoopDispatcher>();
    Runtime runtime;

    std::mutex state_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states;

    mutable std::mutex windows_mutex;
    std::map<std::string, std::shared_ptr<WindowCore>, std::less<>> windows;

    // Event-loop thread only.
    WebKitWebContext* web_context = nullptr;
    GMainLoop* main_loop = nullptr;
    int exit_code = 0;
    std::optional<std::string> setup_failure;
};

// Sets the shown document's address and its parsed form together. Event-loop thread.
void set_shown_address(WindowCore& window, std::string address);

// Runs op with the open window on the event-loop thread; fails when the window is closed or the loop is gone.
Status on_window(const std::shared_ptr<WindowCore>& window, std::function<Status(WindowCore&)> op);

// The states that the window manager undoes by restoring the window's earlier place and size.
inline constexpr auto restoring_states = GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED;

// Notes what the frame adds to the window's size, while the window is neither fullscreen nor maximized.
// Event-loop thread.
void note_normal_frame(WindowCore& window);

// Centres the window's frame on the work area of its monitor, for the size it has or was last asked to take.
// Event-loop thread.
Status centre_window(WindowCore& window);

// Once the window reports a new place or size after a centring: centres it again when its frame is not
// centred. Event-loop thread.
void check_centre(WindowCore& window);

// Event-loop thread only.
Result<Window> create_window_on_loop(AppCore& app, WindowBuilder builder);
void connect_page_calls(WindowCore& window, WebKitUserContentManager* content);
// payload_text: the payload written as JSON.
void deliver_event(WindowCore& window, std::string_view event, std::string_view payload_text);
void emit_text_on_loop(AppCore& app, std::optional<std::string_view> target, std::string_view event,
                       std::string_view payload_text);
void emit_on_loop(AppCore& app, std::optional<std::string_view> target, std::string_view event,
                  const nlohmann::json& payload);
// An absolute address as it is, anything else as a path of the application's own origin.
std::string first_address(const std::string& url);
// The one web context of every webview, made on first use. Event-loop thread.
WebKitWebContext* ensure_web_context(AppCore& app);
// Makes the icon every window's own unless it has another. Event-loop thread, after GTK is set up.
void use_default_window_icon(const manifest::Icon& icon);
// The web context's "download-started" handler: asks the user where the download goes.
void ask_where_to_save(WebKitWebContext* context, WebKitDownload* download, gpointer data);
// The outcomes of a top-frame load that are the engine's own choices rather than failures to load (a
// download, another scheme, a cancelled navigation): true when error is one; an address of another scheme is
// then offered to the desktop (ask_to_open_elsewhere). Event-loop thread.
bool engine_outcome(WebKitWebView* view, const char* failing_uri, const GError* error);
// Asks the user whether the address goes to the desktop's handler of its scheme, and hands it there on yes.
// Addresses that may not leave the webview are dropped unasked. Event-loop thread.
void ask_to_open_elsewhere(WebKitWebView* view, const char* address);
// The webview's "web-process-terminated" handler of a labelled window (data: its WindowCore).
void on_web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data);
// The webview's "create" handler: a page's new window opens as a plain popup (popups.cpp).
GtkWidget* open_popup(WebKitWebView* opener, WebKitNavigationAction* action, gpointer data);
// A first line for each script of a labelled window that ends the script in a popup's documents, which the
// engine gives the opener's scripts: a popup's user agent, which no page can change before it runs, ends
// with a mark of its own.
std::string not_in_popup_guard();
// Serves the application's own origin (the built-in page table) in the context.
void register_own_scheme(AppCore& app, WebKitWebContext* context);

}  // namespace kavro::framework::detail
