// The offline page in a real webview: shown for a connection refused and for a name that does not resolve,
// laid out as the program's pages expect it, retrying the start address; nothing for a cancelled navigation.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "framework/detail/core.h"
#include "framework/error_status.h"
#include "src/offline/offline_page.h"
#include "tests/unit/framework/webview_run.h"

namespace kavro::offline {
namespace {

using framework::AppHandle;
using framework::AppRun;
using framework::NavigationFailure;
using framework::Status;
using framework::Window;
using nlohmann::json;

constexpr const char* title = "<b>\"T&T\"</b> ' x";

// Records the timers the page sets, before the page's own scripts run.
constexpr const char* timer_watch =
    "window.__document = Math.random(); window.__intervals = []; const setIntervalOfPage = "
    "window.setInterval;"
    "window.setInterval = (fn, delay) => { window.__intervals.push(delay); return setIntervalOfPage(fn, "
    "delay); };";

// What a test reads back of the page the webview shows.
constexpr const char* snapshot_script = R"JS(!document.querySelector("main") ? "null" : JSON.stringify({
  doctype: document.doctype ? document.doctype.name : null,
  lang: document.documentElement.lang,
  dir: document.documentElement.dir,
  charset: document.characterSet,
  viewport: document.querySelector("meta[name=viewport]")?.content,
  title: document.title,
  body: [...document.body.children].map((e) => e.tagName.toLowerCase()),
  main: [...document.querySelector("main").children].map((e) =>
    [e.tagName.toLowerCase(), e.id, e.className, e.textContent]),
  emoji: getComputedStyle(document.querySelector("main > div")).fontSize,
  colours: [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.querySelector("button")).backgroundColor],
  direction: [getComputedStyle(document.querySelector(".en")).direction, getComputedStyle(document.querySelector("small")).direction],
  scripts: document.scripts.length,
  retry: retryAddress,
  intervals: window.__intervals,
  address: location.href,
  document: window.__document,
}))JS";

// A loopback port that reads each request's first line and closes the connection without an answer.
class RecordingPort {
  public:
    RecordingPort() : fd_(framework::listen_on_loopback(port_)) {
        thread_ = std::thread([this] { serve(); });
    }
    RecordingPort(const RecordingPort&) = delete;
    RecordingPort& operator=(const RecordingPort&) = delete;
    ~RecordingPort() {
        stopping_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    std::vector<std::string> request_lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    void serve() {
        while (!stopping_) {
            int connection = accept(fd_, nullptr, nullptr);
            if (connection < 0) return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n") == std::string::npos) {
                ssize_t got = read(connection, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(request.substr(0, request.find("\r\n")));
            }
            close(connection);
        }
    }

    int port_ = 0;
    int fd_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

// Follows the main window: each page the handler shows is read back; `on_shown` decides what comes next.
struct Watch {
    AppRun* run = nullptr;
    std::optional<Window> window;
    std::vector<NavigationFailure> failures;
    std::vector<json> shown;
    json last_document;
    std::function<void(Watch&)> on_shown;
};

// A pending evaluation keeps its webview, and so its signals, alive after the run that started it has ended
// and the next run has begun: everything the engine calls back holds the watch weakly.
using WatchRef = std::weak_ptr<Watch>;

void free_watch_ref(gpointer data) {
    delete static_cast<WatchRef*>(data);
}

void free_signal_watch_ref(gpointer data, GClosure* /*closure*/) {
    free_watch_ref(data);
}

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<WatchRef> ref(static_cast<WatchRef*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    auto watch = ref->lock();
    if (!watch) {
        g_clear_error(&error);
        if (value != nullptr) g_object_unref(value);
        return;
    }
    if (value == nullptr) {
        ADD_FAILURE() << (error != nullptr ? error->message : "no value");
        g_clear_error(&error);
        watch->run->finish();
        return;
    }
    char* text = jsc_value_to_string(value);
    json page = json::parse(text);
    g_free(text);
    g_object_unref(value);
    if (page.is_null()) return;  // not a page of these tests
    // The engine reports the end of a failed load and of the page shown in its place; read each page once.
    if (page["document"] == watch->last_document) return;
    watch->last_document = page["document"];
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(source));
    page["webview"] = uri != nullptr ? uri : "";
    page.erase("document");
    watch->shown.push_back(std::move(page));
    watch->on_shown(*watch);
}

// Runs `script` in the page; with a watch, the page is read back afterwards.
void evaluate(WebKitWebView* view, const char* script, const std::shared_ptr<Watch>& watch) {
    webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr,
                                        watch != nullptr ? on_snapshot : nullptr,
                                        watch != nullptr ? new WatchRef(watch) : nullptr);
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    if (auto watch = static_cast<WatchRef*>(data)->lock()) evaluate(view, snapshot_script, watch);
}

// Opens the main window with the handler for `start_address`, then navigates it to `target`.
Status open_main(AppHandle app, const std::shared_ptr<Watch>& watch, const std::string& start_address,
                 const std::string& target) {
    framework::WindowBuilder builder;
    builder.label = "main";
    builder.url = "about:blank";
    builder.title = "main";
    builder.initialization_script = timer_watch;
    auto window = app.create_window(builder);
    if (!window) return std::unexpected(window.error());
    watch->window = *window;
    register_offline_page(*window, title, start_address);
    auto hooked =
        window->on_navigation_failed([weak = WatchRef(watch)](Window&, const NavigationFailure& failure) {
            if (auto watched = weak.lock()) watched->failures.push_back(failure);
            return false;
        });
    if (!hooked) return hooked;
    // Only pages loaded from now on are read back.
    auto navigated = window->navigate(target);
    g_signal_connect_data(window->core()->webview, "load-changed", G_CALLBACK(on_load), new WatchRef(watch),
                          free_signal_watch_ref, GConnectFlags{});
    return navigated;
}

json expected_page(const std::string& code, const std::string& retry, const std::string& address) {
    return {
        {"doctype", "html"},
        {"lang", "fa"},
        {"dir", "rtl"},
        {"charset", "UTF-8"},
        {"viewport", "width=device-width,initial-scale=1"},
        {"title", title},
        {"body", {"main", "script"}},
        {"main",
         {{"div", "", "", "\U0001F4E1"},
          {"h1", "", "", title},
          {"p", "", "",
           "به کارسازِ کاورو دسترسی نیست. پیوندِ اینترنت را بررسی کنید؛ هر ده ثانیه خودمان دوباره میکوشیم."},
          {"p", "", "en",
           "The Kavro server cannot be reached. Check the internet connection — we retry every 10 seconds."},
          {"button", "r", "", "دوباره بکوش · Retry"},
          {"small", "", "", "کدِ خطا · error " + code}}},
        {"emoji", "44px"},
        {"colours", {"rgb(11, 18, 32)", "rgb(47, 143, 91)"}},
        {"direction", {"ltr", "ltr"}},
        {"scripts", 1},
        {"retry", retry},
        {"intervals", {10000}},
        // The page shown from a text has no address of its own; the webview keeps the one that failed.
        {"address", "about:blank"},
        {"webview", address},
    };
}

struct FailureCase {
    std::string target;
    int status;
};

TEST(OfflinePage, ShownForARefusedConnectionAndForANameThatDoesNotResolve) {
    const std::string start = "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9";
    for (const auto& failure :
         {FailureCase{"http://127.0.0.1:" + std::to_string(framework::closed_port()) + "/a?b=1",
                      framework::web_error_cannot_connect},
          FailureCase{"https://nowhere.kavro.invalid/", framework::web_error_host_name_not_resolved}}) {
        AppRun run;
        auto watch = std::make_shared<Watch>();
        watch->run = &run;
        watch->on_shown = [](Watch& self) { self.run->finish(); };
        int code =
            run.run([&](AppHandle app, AppRun&) { return open_main(app, watch, start, failure.target); },
                    [](framework::PageCall&, AppRun&) { return false; });
        EXPECT_EQ(code, 0);
        ASSERT_EQ(watch->failures.size(), 1u) << failure.target;
        EXPECT_EQ(watch->failures[0].web_error_status, failure.status) << watch->failures[0].message;
        ASSERT_EQ(watch->shown.size(), 1u);
        EXPECT_EQ(watch->shown[0], expected_page(std::to_string(failure.status), start, failure.target));
    }
}

TEST(OfflinePage, TheButtonRetriesTheStartAddressExactlyAndAFailedRetryShowsThePageAgain) {
    RecordingPort server;
    // An address no script string may be broken out of.
    const std::string start =
        "http://127.0.0.1:" + std::to_string(server.port()) +
        "/app/time-marvo?standalone=1&sv=1.0.0.9&q=\"</script><script>document.title='x'"
        "</script>\\\u2028'";
    const std::string target = "http://127.0.0.1:" + std::to_string(framework::closed_port()) + "/elsewhere";
    AppRun run;
    auto watch = std::make_shared<Watch>();
    watch->run = &run;
    watch->on_shown = [](Watch& self) {
        if (self.shown.size() == 1) {
            evaluate(self.window->core()->webview, "document.getElementById('r').click()", nullptr);
        } else {
            self.run->finish();
        }
    };
    int code = run.run([&](AppHandle app, AppRun&) { return open_main(app, watch, start, target); },
                       [](framework::PageCall&, AppRun&) { return false; });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(watch->shown.size(), 2u);
    EXPECT_EQ(watch->shown[0], expected_page("12", start, target));
    // The retry went to the start address, not to the address that failed, with its whole query.
    auto lines = server.request_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0],
        "GET /app/time-marvo?standalone=1&sv=1.0.0.9&q=%22%3C/script%3E%3Cscript%3Edocument.title=%27x%27"
        "%3C/script%3E\\%E2%80%A8%27 HTTP/1.1");
    ASSERT_EQ(watch->failures.size(), 2u);
    EXPECT_EQ(watch->shown[1]["retry"], start);
    EXPECT_EQ(watch->shown[1]["webview"], "http://127.0.0.1:" + std::to_string(server.port()) +
                                              lines[0].substr(4, lines[0].size() - 4 - 9));
    std::cerr << "a connection closed without an answer: " << watch->failures[1].message << "\n";
    EXPECT_EQ(watch->shown[1]["main"][5][3],
              "کدِ خطا · error " + std::to_string(watch->failures[1].web_error_status));
}

enum class Ending { replaced, stopped, reported };

// Each navigation below is ended before it gets an answer: by a newer load, by stopping it, or (as the engine
// may report either) by handing the handler a cancelled navigation. Then a page is loaded, and it is the
// first page shown: nothing came in between.
TEST(OfflinePage, ANavigationReplacedOrStoppedShowsNothing) {
    for (Ending ending : {Ending::replaced, Ending::stopped, Ending::reported}) {
        framework::SilentPort silent;
        AppRun run;
        auto watch = std::make_shared<Watch>();
        watch->run = &run;
        watch->on_shown = [](Watch& self) { self.run->finish(); };
        const std::string target = "http://127.0.0.1:" + std::to_string(silent.port()) + "/never";
        bool handled = false;
        int code = run.run(
            [&](AppHandle app, AppRun&) -> Status {
                auto opened = open_main(app, watch, "https://app.kavro.ir/app/time-marvo", target);
                if (!opened) return opened;
                if (ending == Ending::stopped) webkit_web_view_stop_loading(watch->window->core()->webview);
                if (ending == Ending::reported) {
                    handled = offline_page_handler(*watch->window,
                                                   NavigationFailure{target, cancelled_navigation_status, ""},
                                                   title, "https://app.kavro.ir/app/time-marvo");
                }
                g_timeout_add_full(
                    G_PRIORITY_DEFAULT, 1000,
                    [](gpointer data) {
                        auto self = static_cast<WatchRef*>(data)->lock();
                        if (!self) return G_SOURCE_REMOVE;
                        (void)self->window->load_html(
                            "<title>second</title><main><div></div><button></button><p "
                            "class=en></p><small></small></main><script>var "
                            "retryAddress='none'</script>",
                            "https://second.example/");
                        return G_SOURCE_REMOVE;
                    },
                    new WatchRef(watch), free_watch_ref);
                return {};
            },
            [](framework::PageCall&, AppRun&) { return false; });
        EXPECT_EQ(code, 0);
        if (ending == Ending::reported) {
            EXPECT_TRUE(handled) << "the engine's own error page stays away too";
        }
        for (const auto& failure : watch->failures) {
            EXPECT_EQ(failure.web_error_status, cancelled_navigation_status) << failure.message;
        }
        ASSERT_EQ(watch->shown.size(), 1u) << static_cast<int>(ending);
        EXPECT_EQ(watch->shown[0]["title"], "second");
        EXPECT_EQ(watch->shown[0]["address"], "https://second.example/");
    }
}

}  // namespace
}  // namespace kavro::offline
