// A page's new windows (window.open with features, a link with target="_blank") open as plain popups beside
// the main window: sized from the features or the framework's default, closed by the page's window.close(),
// with no page API, no page bridge and no offline page.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, test } from "node:test";

import { setPage, setReply, startProgram, stopProgram, waitForReport } from "./harness.mjs";
import {
  colourInside, geometry, offlineBackground, orderedScript, pixelAt, settle, windowsOf,
} from "./window_driver.mjs";

let program;
let mainWindow;
let orders = 0;
let popups = 0;

before(async () => {
  // Arms a button or a link over the whole page for each order; the test's click follows it.
  await setPage("/ptest/opener", orderedScript("opener", `
    document.body.replaceChildren();
    const target = document.createElement(order.link ? "a" : "button");
    target.style.cssText = "position:fixed;inset:0;display:block;width:100%;height:100%";
    target.textContent = "open";
    if (order.link) {
      target.href = order.url;
      target.target = "_blank";
    } else {
      target.onclick = () => window.open(order.url, "_blank", order.features);
    }
    document.body.appendChild(target);
    await send({ kind: "opener", at: "armed", n });`));
  // Reports what it can reach, then does what the test orders: close itself or go to an address.
  await setPage("/ptest/popup", `
const id = new URLSearchParams(location.search).get("id");
// A message posted straight to the engine's handler, as a page without the page API could.
async function post() {
  try {
    const envelope = { key: "guess", cmd: "kavro_window_ctl", raw: false, payload: { op: "probe" } };
    return JSON.parse(await window.webkit.messageHandlers.kavro.postMessage(JSON.stringify(envelope)));
  } catch (error) {
    return { ok: false, error: String(error) };
  }
}
(async () => {
  await report({ kind: "popup", id, href: location.href, size: [innerWidth, innerHeight], posted: await post(),
    shell: typeof window.__KAVRO_SHELL__, internals: typeof window.__KAVRO_SHELL_INTERNALS__,
    panel: typeof window.__KV_PANEL_URL, opener: window.opener !== null });
  for (;;) {
    const response = await fetch("/__drive/popup/" + id, { cache: "no-store" });
    if (response.ok) {
      const order = await response.json();
      if (order.close) window.close();
      else location.href = order.go;
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
})();`);
  program = startProgram(["https://app.kavro.ir/ptest/opener"]);
  await waitForReport((all) => all.find((r) => r.kind === "opener" && r.at === "ready"), "from the opener",
    program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
});

const others = () => windowsOf(program.pid).filter((id) => id !== mainWindow);

// Arms the opener page with the order, clicks it, and gives the popup's report and its X window.
async function open(order) {
  const id = String(popups++);
  const url = `https://app.kavro.ir/ptest/popup?id=${id}`;
  const n = orders++;
  const before = others().length;
  await setReply({ path: `/__drive/opener/${n}`, content_type: "application/json",
    body: JSON.stringify({ url, ...order }) });
  await waitForReport((all) => all.find((r) => r.kind === "opener" && r.at === "armed" && r.n === n),
    `armed ${n}`, program);
  const { x, y, width, height } = geometry(mainWindow);
  execFileSync("xdotool", ["mousemove", "--sync", String(x + Math.floor(width / 2)),
    String(y + Math.floor(height / 2)), "click", "1"]);
  const seen = await waitForReport((all) => all.find((r) => r.kind === "popup" && r.id === id), `popup ${id}`,
    program);
  const windows = await settle(others, (ids) => ids.length === before + 1);
  assert.equal(windows.length, before + 1, "one more window");
  return { id, seen, window: windows.at(-1) };
}

function order(id, body) {
  return setReply({ path: `/__drive/popup/${id}`, content_type: "application/json", body: JSON.stringify(body) });
}

const bare = { shell: "undefined", internals: "undefined", panel: "undefined", opener: true };
// What the native side answers a message without the page API's key.
const refused = { ok: false, error: "Command kavro_window_ctl not allowed by ACL" };

test("window.open with features: a popup of that size, without the page API, which window.close() closes",
  async () => {
    const { id, seen, window } = await open({ features: "popup,width=640,height=480" });
    const { shell, internals, panel, opener, posted } = seen;
    assert.deepEqual({ shell, internals, panel, opener }, bare);
    assert.deepEqual(posted, refused);
    assert.deepEqual(seen.size, [640, 480]);
    const { width, height } = geometry(window);
    assert.deepEqual([width, height], [640, 480]);
    await order(id, { close: true });
    assert.deepEqual(await settle(others, (ids) => ids.length === 0), []);
    assert.equal(program.exitCode, null);
  });

test("a target=_blank link: a popup of the default size; a failed load there is no offline page", async () => {
  const { id, seen, window } = await open({ link: true });
  assert.equal(seen.shell, "undefined");
  assert.equal(seen.panel, "undefined");
  assert.deepEqual(seen.posted, refused);
  assert.deepEqual(seen.size, [800, 600]);
  await order(id, { go: "https://app.kavro.ir:8444/ptest/refused" });
  // The engine's own error page, in the popup only; the main window keeps its page.
  const inside = () => colourInside(window);
  await settle(inside, (colour) => colour !== "#ffffff", 50);
  assert.notEqual(inside(), offlineBackground);
  const main = geometry(mainWindow);
  assert.notEqual(pixelAt(main.x + 10, main.y + 10), offlineBackground);
  assert.deepEqual(others(), [window]);
});
