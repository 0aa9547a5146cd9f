// A page command answered at once (page -> gate -> dispatch -> page) beside WebKit's bare script message with
// reply, both from the same page in the same window and run; and the native part of a call (gate + dispatch)
// on its own. The page shows the built-in start address as its address, so the own-page test passes.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "framework/application.h"
#include "framework/arguments.h"
#include "framework/detail/core.h"
#include "framework/gate.h"
#include "framework/page_api_script.h"
#include "manifest/application_context.h"
#include "src/main/dispatch.h"
#include "src/main/start_address.h"

namespace {

using kavro::framework::AppHandle;
using kavro::framework::Window;

constexpr int calls_per_batch = 200;

std::optional<AppHandle> running_app;
std::optional<Window> bench_window;

// The raw baseline: answers every message at once with null, as a handler with no work at all.
gboolean answer_raw(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    JSCValue* answer = jsc_value_new_null(jsc_value_get_context(message));
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

// Runs an async function body in the page and pumps the loop until it ends; its number result, or -1.
double run_in_page(const char* body) {
    struct Outcome {
        bool done = false;
        double value = -1;
    } outcome;
    WebKitWebView* webview = bench_window->core()->webview;
    webkit_web_view_call_async_javascript_function(
        webview, body, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& out = *static_cast<Outcome*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                                    result, &error);
            if (value != nullptr) {
                if (jsc_value_is_number(value)) out.value = jsc_value_to_double(value);
                g_object_unref(value);
            }
            if (error != nullptr) g_error_free(error);
            out.done = true;
        },
        &outcome);
    while (!outcome.done) g_main_context_iteration(nullptr, TRUE);
    return outcome.value;
}

std::string batch(const char* one_call) {
    return "const start = performance.now();\nfor (let i = 0; i < " + std::to_string(calls_per_batch) +
           "; i++) await " + one_call + ";\nreturn performance.now() - start;";
}

// Each iteration is one batch of command calls, timed by the page; a raw batch runs beside it.
void BM_AtOnceCommandAgainstRawRoundTrip(benchmark::State& state) {
    const std::string command = batch("window.__KAVRO_SHELL__.core.invoke('kavro_gate_open', {})");
    const std::string raw = batch("window.webkit.messageHandlers.benchraw.postMessage(null)");
    double command_ms = 0, raw_ms = 0;
    for (auto _ : state) {
        const double c = run_in_page(command.c_str());
        const double r = run_in_page(raw.c_str());
        if (c < 0 || r < 0) {
            state.SkipWithError("the page did not run the batch");
            return;
        }
        command_ms += c;
        raw_ms += r;
        state.SetIterationTime(c / 1000.0);
    }
    const double calls = static_cast<double>(state.iterations()) * calls_per_batch;
    state.counters["command_us"] = command_ms * 1000.0 / calls;
    state.counters["raw_us"] = raw_ms * 1000.0 / calls;
    state.counters["ratio"] = command_ms / raw_ms;
}
BENCHMARK(BM_AtOnceCommandAgainstRawRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The native work of one call: the gate (key, capability tables, caller) and the dispatch with its answer.
void BM_GateAndDispatch(benchmark::State& state) {
    const auto& core = *running_app->core();
    const auto& window = *bench_window->core();
    for (auto _ : state) {
        kavro::framework::CallAtGate at_gate{"kavro_app_ready", core.call_key, window.label, nullptr};
        {
            std::lock_guard lock(window.address_mutex);
            at_gate.address = window.parsed_address;
        }
        auto caller = kavro::framework::admit_call(core.context, core.call_key, at_gate);
        if (!caller) {
            state.SkipWithError("the gate refused the call");
            return;
        }
        bool answered = false;
        kavro::framework::PageCall call{"kavro_app_ready",
                                        nlohmann::json::object(),
                                        bench_window,
                                        std::move(*caller),
                                        *running_app,
                                        kavro::framework::Responder([&](kavro::framework::CommandResult r) {
                                            answered = r.has_value();
                                        })};
        const bool handled = kavro::app::command_dispatch(call);
        benchmark::DoNotOptimize(handled);
        if (!handled || !answered) {
            state.SkipWithError("the call was not answered");
            return;
        }
    }
}
BENCHMARK(BM_GateAndDispatch);

constexpr const char* bench_page =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bench</title></head><body>bench</body></html>";

kavro::framework::Status setup(AppHandle app) {
    running_app = app;
    kavro::framework::WindowBuilder builder;
    builder.label = "main";
    builder.url = "about:blank";
    builder.title = "bench";
    builder.inner_size = {640, 480};
    auto window = app.create_window(std::move(builder));
    if (!window) return std::unexpected(window.error());
    bench_window = *window;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window->core()->webview);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "benchraw", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::benchraw", G_CALLBACK(answer_raw),
                     nullptr);
    if (auto shown = window->load_alternate_html(bench_page, kavro::app::built_in_start_address()); !shown) {
        return std::unexpected(shown.error());
    }
    g_timeout_add(
        300,
        [](gpointer) -> gboolean {
            // Waits for the page API, then measures and ends the loop.
            if (run_in_page("return window.__KAVRO_SHELL__ === undefined ? 0 : 1;") != 1)
                return G_SOURCE_CONTINUE;
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            running_app->request_exit(0);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto context = kavro::manifest::build_application_context({}, {kavro::framework::page_api_script()});
    if (!context) return 1;
    kavro::framework::Application app(std::move(*context), kavro::app::command_dispatch, setup);
    auto code = app.run();
    bench_window.reset();
    running_app.reset();
    return code ? *code : 1;
}
