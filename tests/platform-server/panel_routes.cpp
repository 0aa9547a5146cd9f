// Test pages of the panel: they call the program's page commands through the page API and post what they saw
// to "/__report" (kept by the server state, read back by the tests through "/__test/reports" or
// reports.jsonl). A plain-http copy of the pages listens on port 80, for the pages that must not be https.
#include <memory>
#include <string>
#include <thread>

#include "server_state.h"

namespace kavro::testserver {
namespace {

// Shared by every page: call() answers {ok, value} or {ok: false, error}; report() posts one JSON object.
constexpr const char* common_script = R"JS(
const shell = window.__KAVRO_SHELL__;
async function call(cmd, args) {
  try {
    return { ok: true, value: await shell.core.invoke(cmd, args) };
  } catch (error) {
    return { ok: false, error: String(error) };
  }
}
function report(body) {
  return fetch("/__report", {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });
}
// The pages that the panel walks through after its own checks, each on another origin.
const chain = [
  "https://app.kavro.ir:8443/app/time-marvo/probe",
  "http://app.kavro.ir/app/time-marvo/probe",
  "https://www.kavro.ir/app/time-marvo/probe",
  "https://kavro.ir/app/time-marvo/probe",
  "https://a.kavro.ir/app/time-marvo/probe",
];
function goOn(index) {
  if (index < chain.length) location.href = chain[index] + "?i=" + index;
  else location.href = "https://app.kavro.ir/app/time-marvo?nochain=1&final=1";
}
)JS";

// The panel: the page globals, the own-page commands, names the gate or the dispatch refuse, and two frames.
constexpr const char* panel_script = R"JS(
async function checkPanel() {
  const seen = {
    kind: "panel",
    href: location.href,
    panel: window.__KV_PANEL_URL === undefined ? null : window.__KV_PANEL_URL,
    boot: window.__KV_BOOT_LANG === undefined ? null : window.__KV_BOOT_LANG,
    shell: typeof shell,
    size: [innerWidth, innerHeight],
    calls: {},
  };
  const calls = [
    ["gate_open", "kavro_gate_open", {}],
    ["gate_show", "kavro_gate_show", {}],
    ["ready", "kavro_app_ready", {}],
    ["ready_again", "kavro_app_ready", {}],
    ["gate_show_again", "kavro_gate_show", {}],
    ["ready_bytes", "kavro_app_ready", new Uint8Array([1, 2, 3])],
    ["gate_open_buffer", "kavro_gate_open", new ArrayBuffer(4)],
    ["ready_unused_keys", "kavro_app_ready", { op: 5, url: null, x: [1] }],
    ["ready_not_object", "kavro_app_ready", 42],
    ["zivo_devtools", "zivo_devtools", {}],
    ["zivo_set_options", "zivo_set_options", {}],
    ["zivo_private_window", "zivo_private_window", {}],
    ["outside", "kavro_nonexistent", {}],
    ["builtin_outside", "plugin:window|set_size", {}],
    ["near_case", "kavro_gate_Open", {}],
    ["near_space", "kavro_app_ready ", {}],
    ["near_short", "kavro_app_read", {}],
  ];
  for (const [key, cmd, args] of calls) seen.calls[key] = await call(cmd, args);
  document.getElementById("out").textContent = JSON.stringify(seen, null, 1);
  await report(seen);
}
const params = new URLSearchParams(location.search);
const framesDone = new Promise((resolve) => {
  let waiting = 2;
  addEventListener("message", (event) => {
    if (event.data === "frame-reported" && --waiting === 0) resolve();
  });
});
checkPanel().then(() => (params.has("nochain") ? report({ kind: "final", href: location.href }) : framesDone))
  .then(() => { if (!params.has("nochain")) goOn(0); });
)JS";

// A frame: neither the main window's script nor the page API reach it, and posting to the message handler
// directly (with no key, or a made-up one) must be refused. A call travels as one JSON text.
constexpr const char* frame_script = R"JS(
async function post(message) {
  try {
    const text = await window.webkit.messageHandlers.kavro.postMessage(JSON.stringify(message));
    return { ok: true, value: JSON.parse(text) };
  } catch (error) {
    return { ok: false, error: String(error) };
  }
}
(async () => {
  const seen = {
    kind: "frame",
    href: location.href,
    panel: typeof window.__KV_PANEL_URL,
    boot: typeof window.__KV_BOOT_LANG,
    shell: typeof window.__KAVRO_SHELL__,
    handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kavro),
  };
  if (seen.handler !== "undefined") {
    seen.no_key = await post({ cmd: "kavro_app_ready", payload: {} });
    seen.made_up_key = await post({ key: "0".repeat(64), cmd: "kavro_gate_open", payload: {} });
  }
  await report(seen);
  parent.postMessage("frame-reported", "*");
})();
)JS";

// A page on another origin: the gate and ready commands, and a name the dispatch does not know.
constexpr const char* probe_script = R"JS(
(async () => {
  const seen = { kind: "probe", href: location.href, shell: typeof shell, calls: {} };
  if (shell !== undefined) {
    seen.calls.gate_open = await call("kavro_gate_open", {});
    seen.calls.gate_show = await call("kavro_gate_show", {});
    seen.calls.ready = await call("kavro_app_ready", {});
    seen.calls.zivo_devtools = await call("zivo_devtools", {});
  }
  await report(seen);
  goOn(Number(new URLSearchParams(location.search).get("i")) + 1);
})();
)JS";

std::string page(const std::string& title, const std::string& body, const std::string& script) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{font:15px sans-serif;background:#f4f6fa;margin:24px}iframe{width:45%;"
           "height:90px}pre{white-space:pre-wrap;font-size:11px}</style></head><body>" +
           body + "<script>" + common_script + script + "</script></body></html>";
}

void add_pages(httplib::Server& server, ServerState& state, int port) {
    // A page or file a test set with "/__test/reply" for this path wins over the built-in pages.
    server.set_pre_routing_handler(
        [&state, port](const httplib::Request& request, httplib::Response& response) {
            if (request.method != "GET" && request.method != "HEAD")
                return httplib::Server::HandlerResponse::Unhandled;
            auto reply = state.reply_for(request.path);
            if (!reply) return httplib::Server::HandlerResponse::Unhandled;
            state.record(request, port);
            response.set_header("Cache-Control", "no-store");
            send_canned(*reply, response);
            return httplib::Server::HandlerResponse::Handled;
        });
    const auto html = [&state, port](std::string content) {
        return [&state, port, content = std::move(content)](const httplib::Request& request,
                                                            httplib::Response& response) {
            state.record(request, port);
            response.set_header("Cache-Control", "no-store");
            response.set_content(content, "text/html; charset=utf-8");
        };
    };
    server.Get(
        "/app/time-marvo",
        html(page("Kavro test panel",
                  "<h1>Kavro test panel</h1><iframe src=\"/app/time-marvo/frame\"></iframe>"
                  "<iframe src=\"https://www.kavro.ir/app/time-marvo/frame\"></iframe><pre id=\"out\"></pre>",
                  panel_script)));
    server.Get("/app/time-marvo/frame", html(page("frame", "<p>frame</p>", frame_script)));
    server.Get("/app/time-marvo/probe", html(page("probe", "<p>probe</p>", probe_script)));
    server.Post("/__report", [&state, port](const httplib::Request& request, httplib::Response& response) {
        auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_discarded()) {
            response.status = 400;
            return;
        }
        body["port"] = port;
        state.add_report(std::move(body));
        response.set_content("{}", "application/json");
    });
}

}  // namespace

void add_panel_routes(httplib::Server& server, ServerState& state, int port) {
    add_pages(server, state, port);
    if (port != 443) return;
    // Plain http on port 80 beside the main port, for the pages that must be served without TLS. It lives
    // as long as the process.
    auto* plain = new httplib::Server;
    add_pages(*plain, state, 80);
    if (!plain->bind_to_port("127.0.0.1", 80)) return;
    std::thread([plain] { plain->listen_after_bind(); }).detach();
}

}  // namespace kavro::testserver
