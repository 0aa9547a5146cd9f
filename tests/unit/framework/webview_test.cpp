// Real webviews on a private display: page calls, the call key, frames, addresses and events.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/application.h"
#include "framework/arguments.h"
#include "framework/detail/core.h"
#include "framework/error_status.h"
#include "framework/page_api_script.h"
#include "manifest/application_context.h"
#include "tests/unit/framework/same_json.h"
#include "tests/unit/framework/webview_run.h"

namespace kavro::framework {
namespace {

using nlohmann::json;

// A page on the platform's origin, shown from a string so no network is needed.
constexpr const char* platform_page = "https://app.kavro.ir/app/time-marvo?standalone=1";

// Creates the window on about:blank and then loads the given text under `base`, so the page sees
// `base` as its address and origin while nothing is fetched. The init script goes into the
// builder, before the window exists, so it is in place for the page loaded afterwards. A failed
// creation or load comes back as the error; after a failed load the window already made is not
// closed here.
Result<Window> open_page(AppHandle app, std::string label, std::string html, std::string base,
                         std::string init_script = "") {
    WindowBuilder builder;
    builder.label = std::move(label);
    builder.url = "about:blank";
    builder.title = "test";
    builder.inner_size = {400, 300};
    builder.initialization_script = std::move(init_script);
    auto window = app.create_window(std::move(builder));
    if (!window) return window;
    if (auto loaded = window->load_html(html, base); !loaded) return std::unexpected(loaded.error());
    return window;
}

// The page in two windows, "main" and "kavro-battle-2", with the label as the fragment of the address.
Status open_two_pages(AppHandle app, const char* page) {
    // Both addresses have the same origin and differ after the # alone, so a page gets its own
    // label from location.hash.slice(1), "main" for "#main". The loop stops at the first window
    // that fails, which leaves an earlier one open.
    for (const char* label : {"main", "kavro-battle-2"}) {
        auto window = open_page(app, label, page, std::string(platform_page) + "#" + label);
        if (!window) return std::unexpected(window.error());
    }
    return {};
}

// The payload must hold JSON: std::get throws std::bad_variant_access for a call that carries
// bytes. The result refers into the call, so copy what has to outlast it, as the handlers below
// do.
const json& payload_json(const PageCall& call) {
    return std::get<json>(call.payload);
}

// A test page ends by sending its results as "kavro_signin_state": they go to `into`, the call is answered
// and the run ends. False for any other call.
bool take_final_report(PageCall& call, AppRun& run, json& into) {
    // A false return leaves the call untouched, its responder included, so the handler can go on
    // to its other cases. For the final report the payload is copied before finish() asks the run
    // to end, and the test reads `into` after run() has returned.
    if (call.command != "kavro_signin_state") return false;
    into = payload_json(call);
    call.responder.resolve(nullptr);
    run.finish();
    return true;
}

// The page makes one call, gets an answer produced on another thread, and sends that answer back
// as its final report. The last check therefore covers the whole round trip, while the address is
// read once in the handler and once on the thread.
TEST(Webview, CurrentAddressOnAndOffTheLoopThreadAndAnswersFromAThread) {
    AppRun run;
    // These results start as the error "not asked", so a step that never ran is told apart from
    // one that succeeded.
    Result<std::string> on_loop = std::unexpected(std::string("not asked"));
    Result<std::string> off_loop = std::unexpected(std::string("not asked"));
    std::string off_loop_host;
    Status resized = std::unexpected(std::string("not asked"));
    json final_report;
    const char* page = R"(<script>
        const shell = window.__KAVRO_SHELL__.core;
        shell.invoke("kavro_app_ready", {}).then(
            (value) => shell.invoke("kavro_signin_state", {got: value}),
            (error) => shell.invoke("kavro_signin_state", {error}));
        </script>)";
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            auto window = open_page(app, "main", page, platform_page);
            if (!window) return std::unexpected(window.error());
            return {};
        },
        [&](PageCall& call, AppRun& self) {
            if (call.command == "kavro_app_ready") {
                on_loop = call.window->current_address();
                // The window is copied and the responder moved into the thread, so neither depends
                // on `call` after the handler has returned. The test's locals are captured by
                // reference: they are declared before run() is called, and run() joins this thread
                // before it returns, so they outlive it and can be read afterwards without a lock.
                self.start_thread(
                    [&, window = *call.window, responder = std::move(call.responder)]() mutable {
                        off_loop = window.current_address();
                        // A failed lookup leaves the host text empty, which the comparison after
                        // the run then reports.
                        if (auto parsed = window.current_url()) off_loop_host = parsed->host.value_or("");
                        resized = window.set_size({640, 480});
                        responder.resolve({{"from", "thread"}});
                    });
                // True says the call has been taken, though its answer is still to come from the
                // thread. Returning false would hand the call back to the framework, which answers
                // it as a command not found.
                return true;
            }
            if (take_final_report(call, self, final_report)) return true;
            return false;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(on_loop.value_or(on_loop.error()), platform_page);
    EXPECT_EQ(off_loop.value_or(off_loop.error()), platform_page);
    EXPECT_EQ(off_loop_host, "app.kavro.ir");
    EXPECT_TRUE(resized.has_value());
    // The page puts the value it received under `got`, so the thread's object appears one level
    // down. A rejected call would have been reported under `error` instead.
    EXPECT_EQ(final_report, (json{{"got", {{"from", "thread"}}}}));
}

// Three places post without a valid key: the top page, going straight to the message handler; a
// srcdoc frame, which shares the top page's origin; and a data: frame, which has an origin of its
// own. Each gathers what it saw, and the top page sends everything through the page API, which
// does have the key.
TEST(Webview, CallsWithoutTheKeyAndFromFramesAreRefused) {
    AppRun run;
    json results;
    // Counts the calls other than the final report that reach the handler. Refusals have to be
    // given before that point, so a correct run leaves this at zero.
    int leaked_calls = 0;
    // Each frame posts to the message handler directly, as a page script that bypasses the page API would.
    const char* frame_script =
        "const r = {api: typeof window.__KAVRO_SHELL__, init: typeof window.__TEST_INIT};"
        "const post = (key) => window.webkit.messageHandlers.kavro.postMessage(JSON.stringify("
        "  key === undefined ? {cmd: 'kavro_app_ready', payload: {}} : {key, cmd: 'kavro_app_ready', "
        "payload: {}})).then(JSON.parse);"
        "post().then((reply) => { r.nokey = reply; return post('0'.repeat(64)); })"
        "  .then((reply) => { r.guessed = reply; parent.postMessage({frame: NAME, r}, '*'); },"
        "        (error) => { r.failed = String(error); parent.postMessage({frame: NAME, r}, '*'); });";
    std::string same = std::string(frame_script).replace(std::string(frame_script).find("NAME"), 4, "'same'");
    std::string cross_script = frame_script;
    // The frame script names itself in two places, one for the reply and one for the failure, so
    // each NAME has to be replaced. The loop ends because the quoted text put in does not contain
    // NAME itself. For the same-origin copy the first place was replaced above, and the loop below
    // takes the one that is left.
    for (auto at = cross_script.find("NAME"); at != std::string::npos; at = cross_script.find("NAME")) {
        cross_script.replace(at, 4, "'cross'");
    }
    for (auto at = same.find("NAME"); at != std::string::npos; at = same.find("NAME"))
        same.replace(at, 4, "'same'");
    // The frame's text is placed in a double-quoted srcdoc attribute, where a quote would end the
    // value and an ampersand could start a character reference. Building a new string in one pass
    // over the input keeps the ampersand of a reference just written from being escaped a second
    // time.
    auto html_attribute = [](std::string text) {
        std::string out;
        for (char c : text)
            out += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : std::string(1, c);
        return out;
    };
    // The frame's text becomes part of an address inside an attribute, so each byte that is not a
    // letter or digit is written as % and two hex digits: a space, 0x20, becomes %20. Reading the
    // bytes as unsigned keeps the shifted index within 0 to 15 and gives isalnum a value it
    // accepts.
    auto percent = [](const std::string& text) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text) {
            if (std::isalnum(c)) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    };
    // `pending` starts at 3: the top page's own post and one message from each of the two frames.
    // Each of them stores its part before calling done(), and the last one sends the results, so
    // the order of arrival does not matter. The message listener is added ahead of the frames in
    // the text, so it is there before they can report. If one report never came, the run would end
    // through AppRun's watchdog with code 99.
    std::string page =
        "<script>"
        "const results = {top: {api: typeof window.__KAVRO_SHELL__, init: window.__TEST_INIT}};"
        "let pending = 3;"
        "const done = () => { if (--pending === 0) window.__KAVRO_SHELL__.core.invoke('kavro_signin_state', "
        "results); };"
        "window.addEventListener('message', (e) => { results[e.data.frame] = e.data.r; done(); });"
        "window.webkit.messageHandlers.kavro.postMessage(JSON.stringify({cmd: 'kavro_app_ready', payload: "
        "{}}))"
        "  .then((reply) => { results.top.nokey = JSON.parse(reply); done(); });"
        "</script>"
        "<iframe srcdoc=\"" +
        html_attribute("<script>" + same + "</script>") +
        "\"></iframe>"
        "<iframe src=\"data:text/html," +
        percent("<script>" + cross_script + "</script>") + "\"></iframe>";
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            // The init script notes what it can see of the page API at the moment it runs. The
            // page's own script reads `api` later, so the two values together show which of the
            // scripts came first.
            auto window = open_page(app, "main", page, platform_page,
                                    "window.__TEST_INIT = typeof window.__KAVRO_SHELL__;");
            if (!window) return std::unexpected(window.error());
            return {};
        },
        [&](PageCall& call, AppRun& self) {
            if (take_final_report(call, self, results)) return true;
            ++leaked_calls;
            return false;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(leaked_calls, 0);
    json refused = {{"ok", false}, {"error", "Command kavro_app_ready not allowed by ACL"}};
    // The top frame has the page API before the window's own init script runs; frames have neither.
    EXPECT_EQ(results["top"]["api"], "object");
    // For the top page `init` is the text the init script stored, "object". The frames report the
    // type of the variable itself, so their "undefined" means that the init script did not run
    // there.
    EXPECT_EQ(results["top"]["init"], "object");
    EXPECT_EQ(results["top"]["nokey"], refused);
    for (const char* frame : {"same", "cross"}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(results[frame]["api"], "undefined");
        EXPECT_EQ(results[frame]["init"], "undefined");
        EXPECT_EQ(results[frame]["nokey"], refused);
        EXPECT_EQ(results[frame]["guessed"], refused);
        // `failed` is set when the posted message's promise is rejected. A refusal has to arrive
        // as an ordinary reply with ok false, so this member must be absent.
        EXPECT_FALSE(results[frame].contains("failed")) << results[frame].dump();
    }
}

// Each page's listener adds 1 to `seen` and reports it, while `extra` would add 100. `extra` is
// added to the same event and taken off again, then added to an event that is not emitted, so the
// report shows 1 when nothing else has counted before it.
TEST(Webview, EventsReachTheListenersOfEveryWebview) {
    AppRun run;
    std::mutex mutex;
    std::vector<json> reports;
    int ready = 0;
    const char* page = R"(<script>
        const shell = window.__KAVRO_SHELL__;
        const label = location.hash.slice(1);
        let seen = 0;
        const extra = () => { seen += 100; };
        shell.event.listen("kavro://update-progress", (e) => {
            seen += 1;
            shell.core.invoke("kavro_signin_state", {label, seen, event: e.event, payload: e.payload});
        })
        .then(() => shell.event.listen("kavro://update-progress", extra))
        .then(() => shell.event.unlisten("kavro://update-progress", extra))
        .then(() => shell.event.listen("kavro://other", extra))
        .then(() => shell.core.invoke("kavro_app_ready", {label}));
        </script>)";
    json progress = {{"received", 5}, {"total", 10}, {"percent", 50}};
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            // Each page finds its label in its address's fragment.
            return open_two_pages(app, page);
        },
        [&](PageCall& call, AppRun& self) {
            if (call.command == "kavro_app_ready") {
                call.responder.resolve(nullptr);
                // A page calls kavro_app_ready after its last listen has been confirmed, so at the
                // second call both pages are listening. Emitting at the first call could miss the
                // other page. The emit is made from a thread of its own, with the handle and the
                // event's payload copied into it.
                if (++ready == 2) {
                    self.start_thread([app = call.app, progress] {
                        EXPECT_TRUE(app.emit("kavro://update-progress", progress).has_value());
                    });
                }
                return true;
            }
            if (call.command == "kavro_signin_state") {
                call.responder.resolve(nullptr);
                // finish() takes the mutex of AppRun and not this one, so calling it while this
                // lock is held cannot block on it.
                std::lock_guard lock(mutex);
                reports.push_back(payload_json(call));
                if (reports.size() == 2) self.finish();
                return true;
            }
            return false;
        });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(reports.size(), 2u);
    // The two pages may report in either order, so their labels are compared as a set. Finding two
    // different labels also shows that the two reports did not come from one page.
    std::set<std::string> labels;
    for (const auto& report : reports) {
        labels.insert(report["label"].get<std::string>());
        EXPECT_EQ(report["seen"], 1);
        EXPECT_EQ(report["event"], "kavro://update-progress");
        EXPECT_EQ(report["payload"], progress);
    }
    EXPECT_EQ(labels, (std::set<std::string>{"main", "kavro-battle-2"}));
}

// Both pages run the same script, and the answer to kavro_app_ready decides which one emits: true
// makes a page send the event, false ends its chain. The event is aimed at the second window, and
// the order of the reports shows where it went.
TEST(Webview, PagesEmitToOneTarget) {
    AppRun run;
    std::vector<json> reports;
    const char* page = R"(<script>
        const shell = window.__KAVRO_SHELL__;
        const label = location.hash.slice(1);
        shell.event.listen("kavro://ping", (e) => shell.core.invoke("kavro_signin_state", {label, payload: e.payload}))
            .then(() => shell.core.invoke("kavro_app_ready", {label}))
            .then((go) => go && shell.core.invoke("plugin:event|emit_to",
                                                  {target: "kavro-battle-2", event: "kavro://ping", payload: [label]}));
        </script>)";
    int ready = 0;
    // Keeps main's answer until the other page listens too.
    std::optional<Responder> main_waiting;
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            // Each page finds its label in its address's fragment.
            return open_two_pages(app, page);
        },
        [&](PageCall& call, AppRun& self) {
            if (call.command == "kavro_app_ready") {
                // The main page emits once both pages listen.
                if (call.window->label() == "main") {
                    main_waiting.emplace(std::move(call.responder));
                } else {
                    call.responder.resolve(false);
                }
                // Each page calls kavro_app_ready once, so the second call means main has called,
                // whichever page came first, and its responder is stored. Answering main earlier
                // would let it emit before the target has its listener.
                if (++ready == 2) main_waiting->resolve(true);
                return true;
            }
            if (call.command == "kavro_signin_state") {
                reports.push_back(payload_json(call));
                call.responder.resolve(nullptr);
                // Events reach one page in order: had the page's event reached main too, main would report it
                // before this one.
                if (reports.size() == 1) {
                    // This second event goes out after the target has reported the first, and it
                    // makes main report in its turn. That gives the run its second report and also
                    // proves that main was listening all along, so its earlier silence means
                    // something.
                    EXPECT_TRUE(call.app.emit_to("main", "kavro://ping", "native").has_value());
                }
                if (reports.size() == 2) self.finish();
                return true;
            }
            return false;
        });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(reports.size(), 2u);
    // The emitting page sends its own label in an array, so the payload is the one-element array
    // holding "main", while `label` names the page that received it.
    EXPECT_EQ(reports[0], (json{{"label", "kavro-battle-2"}, {"payload", {"main"}}}));
    EXPECT_EQ(reports[1], (json{{"label", "main"}, {"payload", "native"}}));
}

// Each call is turned into an object with either `value` or `error`, so one rejection does not end
// Promise.all early. The results keep the order of the calls in the page's list, which is what the
// indexes in the checks rely on.
TEST(Webview, PayloadsAndFrameworkAnswers) {
    AppRun run;
    std::vector<BytesPayload> bytes;
    json results;
    const char* page = R"(<script>
        const invoke = window.__KAVRO_SHELL__.core.invoke;
        const settle = (p) => p.then((value) => ({value}), (error) => ({error}));
        Promise.all([
            settle(invoke("kavro_korvan_chunk", new Uint8Array([1, 2, 255]))),
            settle(invoke("kavro_update_chunk", new Uint8Array([7, 8]).buffer)),
            settle(invoke("kavro_window_ctl", {op: "size"})),
            settle(window.__KAVRO_SHELL_INTERNALS__.invoke("kavro_rd_info")),
            settle(invoke("no_such_command", {})),
        ]).then((all) => invoke("kavro_signin_state", {all}));
        </script>)";
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            auto window = open_page(app, "main", page, platform_page);
            if (!window) return std::unexpected(window.error());
            return {};
        },
        [&](PageCall& call, AppRun& self) {
            if (call.command == "kavro_korvan_chunk" || call.command == "kavro_update_chunk") {
                if (auto* raw = std::get_if<BytesPayload>(&call.payload)) bytes.push_back(*raw);
                // The answer is the number of byte payloads so far, so the page sees 1 and then 2.
                // A payload that arrived as JSON would not be counted, and the answer would show
                // it. The page passes a Uint8Array in one call and a plain ArrayBuffer in the
                // other, and both have to arrive as bytes.
                call.responder.resolve(static_cast<int>(bytes.size()));
                return true;
            }
            if (call.command == "kavro_rd_info") {
                // The local takes over the duty to answer, and its end at the return rejects the
                // call with unanswered_text. Returning true does not count as an answer.
                Responder dropped = std::move(call.responder);  // taken and let go without an answer
                return true;
            }
            if (call.command == "kavro_signin_state") {
                results = payload_json(call)["all"];
                call.responder.resolve(nullptr);
                self.finish();
                return true;
            }
            // kavro_window_ctl gets here, and false makes the framework answer that the command
            // was not found. no_such_command gets a different text, the refusal by the ACL, so its
            // outcome is not decided by this return.
            return false;
        });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], (BytesPayload{1, 2, 255}));
    EXPECT_EQ(bytes[1], (BytesPayload{7, 8}));
    EXPECT_EQ(results[0], (json{{"value", 1}}));
    EXPECT_EQ(results[1], (json{{"value", 2}}));
    EXPECT_EQ(results[2], (json{{"error", "Command kavro_window_ctl not found"}}));
    EXPECT_EQ(results[3], (json{{"error", unanswered_text}}));
    EXPECT_EQ(results[4], (json{{"error", "Command no_such_command not allowed by ACL"}}));
}

// Long texts among the arguments travel beside the call's text. A command's base64 member is handed over
// decoded when the engine's decoder reads it exactly as the download commands' decoder does; every other
// long text, and every base64 text read otherwise, arrives as the text the page's JSON would have given.
TEST(Webview, LongTextsArriveWholeAndBase64MembersDecoded) {
    AppRun run;
    // Has to be set before run(), which passes it on when it builds the application. An empty name
    // means that the command has no base64 member. The final report also sends a `data` member,
    // and under this rule it must stay text.
    run.base64_members = [](std::string_view command) {
        return command == "kavro_korvan_chunk" ? std::string_view("data") : std::string_view();
    };
    struct Arrival {
        bool decoded = false;
        std::string content;  // the bytes when decoded, else the text of `data`
    };
    std::vector<Arrival> arrivals;
    json many;
    std::string other_text;
    // `base` is "TWFu" 20000 times, 80000 characters that decode to "Man" 20000 times. Each ending
    // is put after it to try one way the tail can be read. The page awaits each call before making
    // the next, so arrival i belongs to ending i and to entry i of `expected` below.
    const char* page = R"(<script>
        const invoke = window.__KAVRO_SHELL__.core.invoke;
        const base = "TWFu".repeat(20000);
        const endings = ["", " \t\r\nTWE", "TWE=", "TQ= =", "\f", "TWE=!!", "T", "\ud800", "\u00e9", "!"];
        (async () => {
          for (const ending of endings) await invoke("kavro_korvan_chunk", {data: base + ending, n: 1});
          const many = {};
          for (let i = 0; i < 40; i++) many["m" + i] = base + i;
          await invoke("kavro_korvan_begin", many);
          await invoke("kavro_signin_state", {other: base + "\udc00\u00e9", data: base});
        })();
        </script>)";
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            auto window = open_page(app, "main", page, platform_page);
            if (!window) return std::unexpected(window.error());
            return {};
        },
        [&](PageCall& call, AppRun& self) {
            const json& payload = payload_json(call);
            if (call.command == "kavro_korvan_chunk") {
                EXPECT_EQ(payload["n"], 1);
                // Null here means that the member was not decoded and is still text in the
                // payload. When it was decoded, the member is missing from the JSON, so a command
                // has to ask for the bytes first and turn to the text second. The short member `n`
                // must arrive in both cases.
                if (const auto* bytes = args::decoded_base64(call, "data")) {
                    EXPECT_FALSE(payload.contains("data"));
                    arrivals.push_back({true, std::string(bytes->begin(), bytes->end())});
                } else {
                    arrivals.push_back({false, payload["data"].get<std::string>()});
                }
                call.responder.resolve(nullptr);
                return true;
            }
            if (call.command == "kavro_korvan_begin") {
                // Forty long texts in one call, each ending in its own index, so a text that
                // landed under another member's name would be noticed.
                many = payload;
                call.responder.resolve(nullptr);
                return true;
            }
            if (call.command == "kavro_signin_state") {
                // The text is valid base64 under the same member name, but this command has no
                // base64 member, so nothing may be decoded.
                EXPECT_EQ(args::decoded_base64(call, "data"), nullptr);
                other_text = payload["other"].get<std::string>() + "|" + payload["data"].get<std::string>();
                call.responder.resolve(nullptr);
                self.finish();
                return true;
            }
            return false;
        });
    EXPECT_EQ(code, 0);
    std::string base;
    std::string man;
    for (int i = 0; i < 20000; ++i) base += "TWFu", man += "Man";
    // Whitespace between the groups is skipped and padding may be left out, so " \t\r\nTWE" and
    // "TWE=" both add "Ma", and "TQ= =" adds "M". The others stay text: a form feed is not taken
    // as whitespace, "TWE=!!" goes on after its padding, a single "T" has too few bits for a byte,
    // and the rest hold characters outside the alphabet. The lone surrogate arrives as U+FFFD, the
    // bytes EF BF BD.
    const std::vector<std::pair<bool, std::string>> expected = {
        {true, man},
        {true, man + "Ma"},
        {true, man + "Ma"},
        {true, man + "M"},
        {false, base + "\f"},
        {false, base + "TWE=!!"},
        {false, base + "T"},
        {false, base + "\xEF\xBF\xBD"},
        {false, base + "\xC3\xA9"},
        {false, base + "!"},
    };
    // The loop indexes `arrivals` by the positions in `expected`, so the test has to stop here
    // when the sizes differ.
    ASSERT_EQ(arrivals.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(arrivals[i].decoded, expected[i].first) << i;
        // Comparing inside EXPECT_TRUE makes a mismatch print the index and not two texts of some
        // 80,000 characters.
        EXPECT_TRUE(arrivals[i].content == expected[i].second) << i;
    }
    EXPECT_TRUE(other_text == base + "\xEF\xBF\xBD\xC3\xA9|" + base);
    ASSERT_EQ(many.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(many["m" + std::to_string(i)] == base + std::to_string(i)) << i;
}

// Payloads cross the real transport as the page's own JSON text says: each call also carries its arguments
// as the text JSON.stringify made of them, read here by nlohmann alone. Messages that are not a JSON object
// (an object posted as it is, too) are refused as before.
TEST(Webview, PayloadsArriveAsTheirJsonText) {
    AppRun run;
    std::vector<std::string> mismatches;
    int compared = 0;
    json refusals;
    // The cases sit where two readers of JSON could differ: number kinds and limits, escapes, keys
    // and text beyond ASCII, a text of three million characters and arrays nested 3000 deep. The
    // JSON.stringify text travels as a string member, so it keeps the expected value whatever is
    // made of `args`. The refusal messages are posted one at a time, which keeps their replies in
    // order.
    const char* page = R"(<script>
        const invoke = window.__KAVRO_SHELL__.core.invoke;
        let deep = 1;
        for (let i = 0; i < 3000; i++) deep = [deep];
        const big = "QUJD".repeat(750000) + "é€😀";
        const cases = [
          {n: [0, -0, 1, -1, 2 ** 53, -(2 ** 53), 18446744073709551615, 9007199254740993, 1.5, -2.25, 5e-324, 1e300]},
          {s: "a\"b\\c\n\t\u0000\u001f é € 😀 \ud83d\ude00", "k\u00e9y": true, nested: {a: [null, false, {b: []}]}},
          {a: 1, a2: [1, "1", 1.25]},
          {data: big},
          {deep},
        ];
        const post = (message) => window.webkit.messageHandlers.kavro.postMessage(message)
          .then((reply) => JSON.parse(reply), (error) => "failed: " + error);
        (async () => {
          for (const args of cases) await invoke("kavro_korvan_chunk", {args, text: JSON.stringify(args)});
          const refusals = [];
          for (const message of ["{not json", "[1,2]", "42", "", 42, null, {cmd: "kavro_app_ready"}]) {
            refusals.push(await post(message));
          }
          await invoke("kavro_signin_state", {refusals});
        })();
        </script>)";
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            auto window = open_page(app, "main", page, platform_page);
            if (!window) return std::unexpected(window.error());
            return {};
        },
        [&](PageCall& call, AppRun& self) {
            if (call.command == "kavro_korvan_chunk") {
                const json& payload = payload_json(call);
                const json expected = json::parse(payload["text"].get<std::string>());
                ++compared;
                // same_value is stricter than ==, which takes 1 and 1.0 as equal in nlohmann's
                // library. It also walks without recursion, so the deeply nested case does not use
                // up the stack.
                if (!same_value(payload["args"], expected))
                    mismatches.push_back(expected.dump().substr(0, 200));
                call.responder.resolve(nullptr);
                return true;
            }
            if (call.command == "kavro_signin_state") {
                refusals = payload_json(call)["refusals"];
                call.responder.resolve(nullptr);
                self.finish();
                return true;
            }
            return false;
        });
    EXPECT_EQ(code, 0);
    // One for each entry in the page's list of cases; without this check, a run in which no case
    // arrived would have no mismatches and pass.
    EXPECT_EQ(compared, 5);
    // The message is built after a failed check alone, so front() is not called on an empty list.
    EXPECT_TRUE(mismatches.empty()) << mismatches.front();
    // No command name is taken from these messages, not even from the object that has a `cmd`, so
    // the name in the text is empty and two spaces stand together. A post whose promise was
    // rejected would show up as a "failed: " text and not match.
    const json refused = {{"ok", false}, {"error", "Command  not allowed by ACL"}};
    ASSERT_EQ(refusals.size(), 7u);
    for (const json& refusal : refusals) EXPECT_EQ(refusal, refused);
}

// What a posted text must be before the transport reads it: the page API's prefix with this launch's key at
// its very start, and no longer than the cap. The page is given the key here, so it can post texts the page
// API never writes; a frame posts a text far larger than any call without the key.
TEST(Webview, PostedTextsAreCheckedBeforeTheyAreRead) {
    AppRun run;
    json results;
    // Counts the posts that reach the handler. `exact` is the one that should, so a refused text
    // that got through would raise this above 1.
    int admitted = 0;
    // `exact` is the text to be accepted, and each other text departs from it in one way: the key
    // comes later, a space comes first, the key has other digits, the key lacks its first digit,
    // or the padding alone is 64 MiB. frameMain is turned into source text and run inside the
    // frame, so it cannot use the constants around it. The closing tag is written with a
    // backslash, because the HTML parser would otherwise end the page's own script there. The
    // listener for the frame's message exists before the frame does.
    const char* page = R"(<script>
        const post = (text) => window.webkit.messageHandlers.kavro.postMessage(text)
          .then((reply) => JSON.parse(reply), (error) => "failed: " + error);
        const prefix = '{"key":"' + window.__TEST_KEY + '","cmd":';
        const rest = '"kavro_app_ready","raw":false,"payload":{}}';
        function frameMain() {
          const text = '{"cmd":"kavro_app_ready","pad":"' + "x".repeat(80 * 1024 * 1024) + '"}';
          window.webkit.messageHandlers.kavro.postMessage(text).then((r) => parent.postMessage(JSON.parse(r), "*"));
        }
        const frameDone = new Promise((resolve) => addEventListener("message", (e) => resolve(e.data)));
        (async () => {
          const seen = {
            exact: await post(prefix + rest),
            key_not_first: await post('{"cmd":"kavro_app_ready","key":"' + window.__TEST_KEY + '","raw":false,"payload":{}}'),
            space_first: await post(" " + prefix + rest),
            other_key: await post(prefix.replace(/[0-9a-f]{64}/, "f".repeat(64)) + rest),
            short_key: await post(prefix.replace(/[0-9a-f]{64}/, window.__TEST_KEY.slice(1)) + rest),
            past_cap: await post(prefix + '"kavro_app_ready","raw":false,"payload":{"pad":"' +
                                 "a".repeat(64 * 1024 * 1024) + '"}}'),
          };
          const frame = document.createElement("iframe");
          frame.srcdoc = "<script>(" + frameMain.toString() + ")()<\/script>";
          document.body.appendChild(frame);
          seen.frame_huge = await frameDone;
          await window.__KAVRO_SHELL__.core.invoke("kavro_signin_state", seen);
        })();
        </script>)";
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            // The init script stores the key before the page's own script runs, and that script
            // needs it at once to build its prefix. The replacements in the page expect the key to
            // be 64 lowercase hex digits.
            auto window = open_page(app, "main", page, platform_page,
                                    "window.__TEST_KEY = \"" + app.core()->call_key + "\";");
            if (!window) return std::unexpected(window.error());
            return {};
        },
        [&](PageCall& call, AppRun& self) {
            if (call.command == "kavro_app_ready") {
                ++admitted;
                call.responder.resolve("admitted");
                return true;
            }
            if (take_final_report(call, self, results)) return true;
            return false;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(admitted, 1);
    EXPECT_EQ(results["exact"], (json{{"ok", true}, {"value", "admitted"}}));
    // The refusal names the command even for the texts past the cap, unlike the empty name given
    // for messages that are not JSON objects.
    const json refused = {{"ok", false}, {"error", "Command kavro_app_ready not allowed by ACL"}};
    for (const char* name :
         {"key_not_first", "space_first", "other_key", "short_key", "past_cap", "frame_huge"}) {
        EXPECT_EQ(results[name], refused) << name;
    }
}

// Counts the cookies in the window's store, on the event-loop thread, and hands the count to `then`.
void count_cookies(const Window& window, std::function<void(int)> then) {
    // Returns as soon as the fetch has started; `then` runs later from the event loop, so whatever
    // it refers to has to live until that point. The list has one entry for each site that holds
    // cookies, which gives 1 here because the test sets one cookie for one site.
    auto* manager = webkit_web_view_get_website_data_manager(window.core()->webview);
    webkit_website_data_manager_fetch(
        manager, WEBKIT_WEBSITE_DATA_COOKIES, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // The C callback carries a single pointer, so the function was moved to the heap when
            // the fetch was started. The unique_ptr takes it over here and frees it after the
            // call.
            std::unique_ptr<std::function<void(int)>> next(static_cast<std::function<void(int)>*>(data));
            // A failed fetch gives a null list, whose length is 0, so it counts the same as an
            // empty store.
            GList* found = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                                    result, nullptr);
            int count = static_cast<int>(g_list_length(found));
            g_list_free_full(found, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
            (*next)(count);
        },
        new std::function<void(int)>(std::move(then)));
}

// Four pages are shown in turn in one window. The first and third set the cookie; the second and
// fourth report that they can read it, and then it is cleared, first in the handler and then from
// a thread. The counts are 1 before the first clearing, 0 after it and 0 after the second.
TEST(Webview, ClearingBrowsingDataEmptiesTheStore) {
    AppRun run;
    std::vector<json> seen;
    std::vector<int> counts;
    Status cleared_off_loop = std::unexpected(std::string("not asked"));
    // Reading document.cookie asks the network process after the cookies this page's process set before, so a
    // page that has seen the cookie leaves no write of it on its way when the test clears.
    auto page = [](bool set) {
        // The cookie is read before it is set, so a page reports what the pages before it left
        // behind and not its own write.
        return std::string("<script>const before = document.cookie;") +
               (set ? "document.cookie = 'mark=set';" : "") +
               "window.__KAVRO_SHELL__.core.invoke('kavro_app_ready', {before});</script>";
    };
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            auto window = open_page(app, "main", page(true), platform_page);
            if (!window) return std::unexpected(window.error());
            return {};
        },
        [&](PageCall& call, AppRun& self) {
            if (call.command != "kavro_app_ready") return false;
            seen.push_back(payload_json(call)["before"]);
            call.responder.resolve(nullptr);
            Window window = *call.window;
            // This page's report has already been added, so case 1 handles the call of the first
            // page.
            switch (seen.size()) {
                case 1:
                case 3:
                    EXPECT_TRUE(window.load_html(page(false), platform_page).has_value());
                    break;
                case 2:  // cleared on the loop thread; the load asked for next waits for the clearing
                    // The two counts stand on either side of the clearing, and their order
                    // matters: this one has to find the cookie and the next one has to find none.
                    // Without the first, an empty store at the end would prove nothing.
                    count_cookies(window, [&counts](int count) { counts.push_back(count); });
                    EXPECT_TRUE(window.clear_browsing_data().has_value());
                    count_cookies(window, [&counts](int count) { counts.push_back(count); });
                    EXPECT_TRUE(window.load_html(page(true), platform_page).has_value());
                    break;
                case 4:  // cleared from another thread, which waits for the end
                    // The clearing blocks this thread until it is over, and the count is then
                    // started on the loop thread, where count_cookies belongs. finish() is called
                    // from the last count's own callback, because ending the run earlier could
                    // stop the loop before the count arrives.
                    self.start_thread([&, window, loop = call.app.core()->loop] {
                        cleared_off_loop = window.clear_browsing_data();
                        loop->invoke([&, window] {
                            count_cookies(window, [&](int count) {
                                counts.push_back(count);
                                self.finish();
                            });
                        });
                    });
                    break;
            }
            return true;
        });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1], "mark=set");
    EXPECT_EQ(seen[3], "mark=set");
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 0}));
    EXPECT_TRUE(cleared_off_loop.has_value());
}

// A thread waiting for a clear that the loop never finishes (the loop ended first) gets an answer, so the
// run that joins it ends.
TEST(Webview, AClearWaitedForOffTheLoopEndsWithTheLoop) {
    AppRun run;
    // Stays empty until the thread has its answer, so the checks can tell a missing answer from an
    // answer that is an error.
    std::optional<Status> cleared;
    int code = run.run(
        [&](AppHandle app, AppRun& self) -> Status {
            auto window = open_page(app, "main", "<p>page</p>", platform_page);
            if (!window) return std::unexpected(window.error());
            // The window is copied into the thread, which stays in the call until it gets an
            // answer. run() joins this thread, so without an answer the test could not end.
            self.start_thread([&cleared, window = *window] { cleared = window.clear_browsing_data(); });
            // Ends the loop as soon as the clear has started, before WebKit can report its end: a source of
            // high priority that is ready in the first loop turn after the start, ahead of the engine's
            // answer.
            struct ClearStarted {
                // The GSource has to be the first member: GLib allocates the whole struct but
                // handles it as a GSource, and the casts back depend on both having the same
                // address. GLib runs no C++ constructors on that memory, so the shared_ptr is kept
                // on the heap and reached through a plain pointer.
                GSource source;
                std::shared_ptr<detail::WindowCore>* window;
                AppRun* runner;
            };
            // Static because GLib keeps a pointer to this table for as long as the source exists,
            // which is longer than this setup call. It also lets `prepare` reach `check` without a
            // capture, as a lambda with captures could not become a C function pointer.
            static GSourceFuncs funcs{};
            funcs.check = [](GSource* source) -> gboolean {
                return (*reinterpret_cast<ClearStarted*>(source)->window)->clears_in_flight > 0;
            };
            // A timeout of -1 lets the loop sleep without a limit on this source's account. The
            // counter is looked at again whenever something else wakes the loop.
            funcs.prepare = [](GSource* source, gint* timeout) -> gboolean {
                *timeout = -1;
                return funcs.check(source);
            };
            // Runs when the last reference to the source goes and releases its share in the
            // window's core. GLib frees the struct itself.
            funcs.finalize = [](GSource* source) { delete reinterpret_cast<ClearStarted*>(source)->window; };
            funcs.dispatch = [](GSource* source, GSourceFunc, gpointer) -> gboolean {
                auto& started = *reinterpret_cast<ClearStarted*>(source);
                started.runner->finish();
                // Quits in this very turn: the exit request waits for the next one, where the engine's answer
                // may come first.
                if (auto core = (*started.window)->app.lock()) g_main_loop_quit(core->main_loop);
                return G_SOURCE_REMOVE;
            };
            GSource* source = g_source_new(&funcs, sizeof(ClearStarted));
            auto* started = reinterpret_cast<ClearStarted*>(source);
            // The heap copy keeps the window's core alive until the source is finalized, so
            // `check` can read the counter even after the local `window` is gone.
            started->window = new std::shared_ptr<detail::WindowCore>(window->core());
            started->runner = &self;
            g_source_set_priority(source, G_PRIORITY_HIGH);
            g_source_attach(source, nullptr);
            // Attaching took a reference of its own, so this drops the creator's one and the
            // source lives on in the default context until dispatch removes it or the context
            // ends.
            g_source_unref(source);
            return {};
        },
        [](PageCall&, AppRun&) { return false; });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(cleared.has_value());
    // The exact text matters: it shows that the wait was ended because the loop was gone, and not
    // by a clearing that succeeded or failed for another reason.
    EXPECT_EQ(*cleared, Status(std::unexpected(std::string(detail::loop_gone_text))));
}

TEST(Webview, FocusGainedHandlerRuns) {
    AppRun run;
    int focused = 0;
    int code = run.run(
        [&](AppHandle app, AppRun& self) -> Status {
            WindowBuilder builder;
            builder.label = "main";
            builder.url = "about:blank";
            // The window is created without focus, and set_focus() is called after the hook is in
            // place, so the change of focus happens while the handler is there to see it.
            builder.focused = false;
            auto window = app.create_window(builder);
            if (!window) return std::unexpected(window.error());
            auto hooked = window->on_focus_gained([&](Window& gained) {
                EXPECT_EQ(gained.label(), "main");
                // Focus can be gained more than once while the run is ending. The first time alone
                // calls finish(), and the check afterwards accepts any count from 1 up.
                if (++focused == 1) self.finish();
            });
            if (!hooked) return hooked;
            return window->set_focus();
        },
        [](PageCall&, AppRun&) { return false; });
    EXPECT_EQ(code, 0);
    EXPECT_GE(focused, 1);
}

TEST(Webview, OwnOriginPagesAreLocalCallers) {
    AppRun run;
    std::optional<Window> own;
    std::string own_page_address;
    std::string local_caller_address;
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            // A relative first address is a page of the application's own origin; its table is empty.
            WindowBuilder builder;
            builder.label = "kavro-battle-1";
            builder.url = "index.html";
            auto created = app.create_window(builder);
            if (!created) return std::unexpected(created.error());
            own = *created;
            auto local = open_page(
                app, "main", "<script>window.__KAVRO_SHELL__.core.invoke('kavro_app_ready', {})</script>",
                "kavro://localhost/test.html");
            if (!local) return std::unexpected(local.error());
            return {};
        },
        [&](PageCall& call, AppRun& self) {
            // Getting past this line is part of the test: a call refused by the ACL would not
            // reach the handler, so the page under the application's own origin must have been
            // accepted as a caller.
            if (call.command != "kavro_app_ready") return false;
            local_caller_address = call.window->current_address().value_or("");
            call.responder.resolve(nullptr);
            // The own page's address is its window's once that page has committed.
            self.start_thread([&] {
                // The address may be empty until the page has committed, so the loop asks again. A
                // failed lookup becomes "closed", which is not empty, so the loop still ends and
                // the comparison after the run fails with that text.
                while (own_page_address.empty()) {
                    own_page_address = own->current_address().value_or("closed");
                    std::this_thread::yield();
                }
                self.finish();
            });
            return true;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(own_page_address, "kavro://localhost/index.html");
    EXPECT_EQ(local_caller_address, "kavro://localhost/test.html");
}

// What the test below sees of its window while a navigation is pending.
struct PendingWatch {
    // The three signal handlers below receive this object as their `data`, and it is how they pass
    // state to each other and to the test. `run` and `window` are filled in before the signals are
    // connected, as the handlers use them without a check.
    AppRun* run = nullptr;
    std::optional<Window> window;
    std::string address_while_pending;
    std::string probe;
    // Set at the first sight of the target, so a repeated notice of the same address does not
    // start a second probe.
    bool probing = false;
};

// The two addresses must differ in origin, as the test is about a page of one origin calling while
// the window is on its way to the other.
constexpr const char* shown_page = "https://pages.example/start";
constexpr const char* pending_target = "https://app.kavro.ir/app/time-marvo?standalone=1";

// Once the page is shown, the program navigates the window to the platform (as a reload of the start
// address would).
void on_shown_page_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& watch = *static_cast<PendingWatch*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    // The signal is also raised for the earlier stages of a load and for other pages, such as the
    // first about:blank, so both the stage and the address are checked. Null is ruled out before
    // the string_view is made, which may not be built from null.
    if (event != WEBKIT_LOAD_FINISHED || uri == nullptr || std::string_view(uri) != shown_page) return;
    EXPECT_TRUE(watch.window->navigate(pending_target).has_value());
}

// WebKit names the target at once: then the window's address is read and the page shown calls.
void on_pending_uri(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& watch = *static_cast<PendingWatch*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (watch.probing || uri == nullptr || std::string_view(uri) != pending_target) return;
    watch.probing = true;
    // Read before the probe starts, while the navigation is still waiting for its answer. A failed
    // lookup is stored as "failed", so the later comparison shows it.
    watch.address_while_pending = watch.window->current_address().value_or("failed");
    // The script runs in the page still being shown. No callback is given, because the outcome
    // comes back through the title. The -1 says that the script text ends at its null byte.
    webkit_web_view_evaluate_javascript(view, "probe()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The page writes the outcome of its call into its title.
void on_probe_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& watch = *static_cast<PendingWatch*>(data);
    const char* title = webkit_web_view_get_title(view);
    // Other titles may pass through here too, so the prefix marks the probe's own. Once an outcome
    // is stored, later changes are ignored and finish() is called a single time.
    if (title == nullptr || !std::string_view(title).starts_with("probe:") || !watch.probe.empty()) return;
    watch.probe = title;
    watch.run->finish();
}

// While a navigation to the platform is still pending, the page being left is still the one shown: its
// address stays the window's address, and its calls get the rights of its own origin, not of the target's.
TEST(Webview, APendingNavigationLendsNoRightsToThePageShown) {
    AppRun run;
    PendingWatch watch;
    watch.run = &run;
    // Stands outside the run so that its port stays open until the application has ended.
    SilentPort proxy;  // every request goes to it, so the navigation never gets an answer
    int handled_calls = 0;
    // The page cannot report through a call as in the other tests, since its calls are the ones
    // expected to be refused. It turns either outcome into a title, "probe:answered" or "probe:"
    // with the error text, which the program can read without the page API.
    const char* page = R"(<script>
        window.probe = () => window.__KAVRO_SHELL__.core.invoke("kavro_app_ready", {})
            .then(() => "answered", (error) => String(error))
            .then((outcome) => { document.title = "probe:" + outcome; });
        </script>)";
    int code = run.run(
        [&](AppHandle app, AppRun&) -> Status {
            auto window = open_page(app, "main", page, shown_page);
            if (!window) return std::unexpected(window.error());
            watch.window = *window;
            WebKitWebView* view = window->core()->webview;
            std::string proxy_uri = "http://127.0.0.1:" + std::to_string(proxy.port());
            WebKitNetworkProxySettings* settings =
                webkit_network_proxy_settings_new(proxy_uri.c_str(), nullptr);
            // Set after the page was loaded from text, which needs no network, and before the
            // navigation, which does. From here on a request goes to the port that stays silent.
            webkit_website_data_manager_set_network_proxy_settings(
                webkit_web_view_get_website_data_manager(view), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
            webkit_network_proxy_settings_free(settings);
            // Connected in the same setup step that asked for the page, so the handlers are there
            // when the loop delivers the end of that load. From then on they run in a chain: the
            // load's end starts the navigation, the new address starts the probe, and the title
            // ends the run.
            g_signal_connect(view, "load-changed", G_CALLBACK(on_shown_page_loaded), &watch);
            g_signal_connect(view, "notify::uri", G_CALLBACK(on_pending_uri), &watch);
            g_signal_connect(view, "notify::title", G_CALLBACK(on_probe_title), &watch);
            return {};
        },
        [&](PageCall& call, AppRun&) {
            // The probe must be refused before it gets here. If it were let through, it would be
            // answered at once, and both the count and the title would show it.
            ++handled_calls;
            call.responder.resolve(nullptr);
            return true;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(watch.address_while_pending, shown_page);
    EXPECT_EQ(watch.probe, "probe:Command kavro_app_ready not allowed by ACL");
    EXPECT_EQ(handled_calls, 0);
}

TEST(Webview, NavigationFailureHookGetsTheStatus) {
    AppRun run;
    std::vector<NavigationFailure> failures;
    // The port was bound for a moment and closed again, so nothing listens there and the
    // connection is refused without any outside network.
    std::string target = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
    int code = run.run(
        [&](AppHandle app, AppRun& self) -> Status {
            WindowBuilder builder;
            builder.label = "main";
            builder.url = "about:blank";
            auto window = app.create_window(builder);
            if (!window) return std::unexpected(window.error());
            // Hooked before navigate() is called, so the failure cannot come before there is a
            // handler for it.
            auto hooked = window->on_navigation_failed([&](Window& failed, const NavigationFailure& failure) {
                failures.push_back(failure);
                // Shows that a window can be given a replacement page from inside the hook. The
                // single failure expected later also means that loading this page raises no
                // further one.
                EXPECT_TRUE(failed.load_alternate_html("<p>offline</p>", failure.uri).has_value());
                self.finish();
                return true;
            });
            if (!hooked) return hooked;
            // Succeeds when the navigation could be started. The refused connection comes later,
            // through the hook, and not as this result.
            return window->navigate(target);
        },
        [](PageCall&, AppRun&) { return false; });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].uri, target);
    EXPECT_EQ(failures[0].web_error_status, web_error_cannot_connect) << failures[0].message;
}

TEST(Webview, WindowLabelsAreUniqueAndClosedWindowsFail) {
    AppRun run;
    Result<Window> duplicate = std::unexpected(std::string("not tried"));
    // This default is a success, and the flag below starts as true, both the opposite of what is
    // expected in the end. If the thread never got as far as setting them, the checks would fail.
    Status after_close;
    bool found_after_close = true;
    int code = run.run(
        [&](AppHandle app, AppRun& self) -> Status {
            WindowBuilder builder;
            builder.label = "main";
            builder.url = "about:blank";
            if (auto first = app.create_window(builder); !first) return std::unexpected(first.error());
            WindowBuilder other = builder;
            auto second = app.create_window(other);
            // The error is kept and not returned from setup, because this creation is meant to
            // fail and the run has to go on.
            duplicate = second;
            // A second window keeps the program running while the first one goes.
            builder.label = "kavro-battle-1";
            if (auto kept = app.create_window(builder); !kept) return std::unexpected(kept.error());
            auto main = app.window("main");
            if (!main) return std::unexpected(std::string("main not found"));
            self.start_thread([&, window = *main, app]() mutable {
                // Success here means that the closing was asked for, not that it has happened, so
                // the thread waits for the window to go before it tries anything else on it.
                EXPECT_TRUE(window.close().has_value());
                // The close goes through the window manager; wait for it without assuming a time.
                while (window.is_open()) std::this_thread::yield();
                // The handle outlives its window. A call on it then has to come back with an
                // error, and a lookup by label has to find nothing.
                after_close = window.show();
                found_after_close = app.window("main").has_value();
                self.finish();
            });
            return {};
        },
        [](PageCall&, AppRun&) { return false; });
    EXPECT_EQ(code, 0);
    // Stops the test if the second window was created after all, since there would be no error to
    // read on the next line.
    ASSERT_FALSE(duplicate.has_value());
    EXPECT_EQ(duplicate.error(), "a window with the label `main` already exists");
    EXPECT_FALSE(after_close.has_value());
    EXPECT_FALSE(found_after_close);
}

}  // namespace
}  // namespace kavro::framework

namespace kavro::framework {
namespace {

TEST(Webview, ExitCodeAndSetupFailure) {
    auto context = manifest::build_application_context({}, {kavro::framework::page_api_script()});
    ASSERT_TRUE(context.has_value());
    {
        // The context is passed as it is and not moved, because the failing applications further
        // down are built from it again. No page makes a call in this test, so the handler is null.
        Application app(*context, nullptr, [](AppHandle handle) -> Status {
            WindowBuilder builder;
            builder.label = "main";
            builder.url = "about:blank";
            if (auto window = handle.create_window(builder); !window) return std::unexpected(window.error());
            // The exit is requested from another thread with its own copy of the handle, and run()
            // returns the code given there. Setup does not wait for the thread, so it can return
            // and let the run go on.
            std::thread([handle] { EXPECT_TRUE(handle.request_exit(7)); }).detach();
            return {};
        });
        // Refused requests must leave no trace: code 1 is turned down here, and the run below
        // still ends with 7. After the run, the same request is turned down again.
        EXPECT_FALSE(app.handle().request_exit(1));  // no loop yet
        auto code = app.run();
        ASSERT_TRUE(code.has_value()) << code.error();
        EXPECT_EQ(*code, 7);
        EXPECT_FALSE(app.handle().request_exit(1));  // the loop is gone
        EXPECT_FALSE(app.handle().window("main").has_value());
    }
    // Setup can fail in two ways, with a returned error or with an exception. Both have to come
    // out of run() as an error with the same text, "setup failed: " followed by the cause.
    const std::function<Status(AppHandle)> failing_setups[] = {
        [](AppHandle) -> Status { return std::unexpected(std::string("boom")); },
        [](AppHandle) -> Status { throw std::runtime_error("boom"); },
    };
    for (const auto& setup : failing_setups) {
        // A new application for each setup, so the second failure does not depend on what the
        // first one left behind.
        Application failing(*context, nullptr, setup);
        auto code = failing.run();
        ASSERT_FALSE(code.has_value());
        EXPECT_EQ(code.error(), "setup failed: boom");
    }
}

}  // namespace
}  // namespace kavro::framework
