// Pages that run the page commands a test hands them, one step at a time, and the X window state read back
// with the X tools (xdotool, xwininfo, xprop) of the sandbox's display.
import { execFileSync } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";

import { reports, setPage, setReply, waitForReport } from "./harness.mjs";

// The script of a driven page: it reports once when it starts ("driven"), then fetches its steps from
// "/__drive/<name>/<n>" until the test has set each, calls the step's command and reports the outcome.
export function drivenScript(name) {
  return `
const driver = ${JSON.stringify(name)};
const typeOrValue = (value) => (typeof value === "string" ? value : typeof value);
async function drive() {
  // An op that no window has: the capability's answer, or the command's own.
  const probe = await call("kavro_window_ctl", { op: "probe" });
  await report({ kind: "driven", driver, href: location.href, panel: typeOrValue(window.__KV_PANEL_URL),
    boot: typeOrValue(window.__KV_BOOT_LANG), title: document.title, size: [innerWidth, innerHeight], probe });
  // A page of the same window loaded again goes on with the steps it has not run yet.
  const done = "kavro.drive." + driver;
  for (let step = Number(sessionStorage.getItem(done) || 0); ; step++) {
    let order;
    for (;;) {
      const response = await fetch("/__drive/" + driver + "/" + step, { cache: "no-store" });
      if (response.ok) { order = await response.json(); break; }
      await new Promise((resolve) => setTimeout(resolve, 150));
    }
    sessionStorage.setItem(done, String(step + 1));
    if (order.navigate) {
      location.href = order.navigate;
      return;
    }
    const outcome = await call(order.cmd, order.args);
    await report({ kind: "step", driver, step, outcome, size: [innerWidth, innerHeight] });
  }
}
drive();`;
}

// The script of a page that takes the test's orders one at a time from "/__drive/<kind>/<n>": it reports
// {kind, at: "ready"} first, then runs `perOrder` (a script body that sees `order`, `n` and `send`) for each.
// A navigation that starts cancels the page's own requests in flight, so each is tried again.
export function orderedScript(kind, perOrder) {
  return `
const pause = () => new Promise((resolve) => setTimeout(resolve, 150));
async function send(body) {
  for (;;) {
    try {
      if ((await report(body)).ok) return;
    } catch {}
    await pause();
  }
}
(async () => {
  await send({ kind: ${JSON.stringify(kind)}, at: "ready" });
  for (let n = 0; ; n++) {
    let order;
    for (;;) {
      try {
        const response = await fetch(${JSON.stringify("/__drive/" + kind + "/")} + n, { cache: "no-store" });
        if (response.ok) { order = await response.json(); break; }
      } catch {}
      await pause();
    }
${perOrder}
  }
})();`;
}

// Serves a driven page named `name` at `path`.
export function setDrivenPage(path, name, options) {
  return setPage(path, drivenScript(name), options);
}

// The `count`-th "driven" report of the page named `name` (a page loaded again reports again).
export function drivenStart(name, child, count = 1) {
  return waitForReport((all) => all.filter((r) => r.kind === "driven" && r.driver === name)[count - 1],
    `${count} from ${name}`, child);
}

// Hands the driven page its steps, one call at a time.
export class Driver {
  constructor(name, child) {
    this.name = name;
    this.child = child;
    this.next = 0;
  }

  // Calls `cmd` with `args` in the page and gives its outcome: {ok, value} or {ok: false, error}.
  async call(cmd, args = {}) {
    const step = await this.post(cmd, args);
    const found = await waitForReport((all) => all.find((r) => r.kind === "step" && r.driver === this.name &&
      r.step === step), `for step ${step} (${cmd}) of ${this.name}`, this.child);
    return found.outcome;
  }

  // Hands the page the call without waiting for its outcome (for a call that ends the page); gives the step.
  async post(cmd, args = {}) {
    return this.order({ cmd, args });
  }

  // Sends the page to another address.
  async navigate(address) {
    return this.order({ navigate: address });
  }

  async order(order) {
    const step = this.next++;
    await setReply({ path: `/__drive/${this.name}/${step}`, content_type: "application/json",
      body: JSON.stringify(order) });
    return step;
  }
}

function x11(program, args) {
  return execFileSync(program, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

// The window that has the input focus.
export function activeWindow() {
  return x11("xdotool", ["getactivewindow"]).trim();
}

// The visible top-level windows of a process whose title is exactly `title`.
export function windowsOf(pid, title) {
  let ids;
  try {
    ids = x11("xdotool", ["search", "--onlyvisible", "--pid", String(pid)]).split("\n").filter(Boolean);
  } catch {
    return [];  // xdotool answers 1 when nothing matches
  }
  return ids.filter((id) => title === undefined || windowTitle(id) === title);
}

export function windowTitle(id) {
  const line = x11("xprop", ["-id", id, "_NET_WM_NAME"]);
  const match = /= "(.*)"\s*$/s.exec(line);
  return match ? JSON.parse(`"${match[1]}"`) : "";
}

// The client area of the window: its position on the screen and its size, in pixels.
export function geometry(id) {
  const text = x11("xwininfo", ["-id", id]);
  const read = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(text)[1]);
  return { x: read("Absolute upper-left X"), y: read("Absolute upper-left Y"), width: read("Width"),
    height: read("Height") };
}

// The window manager's state atoms of the window (_NET_WM_STATE_FULLSCREEN ...), without the prefix.
export function wmState(id) {
  const text = x11("xprop", ["-id", id, "_NET_WM_STATE"]);
  const at = text.indexOf("=");
  if (at < 0) return [];
  return text.slice(at + 1).split(",").map((atom) => atom.trim().replace(/^_NET_WM_STATE_/, "")).filter(Boolean);
}

// The frame the window manager draws around the window: [left, right, top, bottom].
export function frameExtents(id) {
  const text = x11("xprop", ["-id", id, "_NET_FRAME_EXTENTS"]);
  const at = text.indexOf("=");
  if (at < 0) return null;
  return text.slice(at + 1).split(",").map((n) => Number(n.trim()));
}

// The screen's size.
export function screenSize() {
  const text = x11("xwininfo", ["-root"]);
  const read = (label) => Number(new RegExp(`${label}:\\s+(\\d+)`).exec(text)[1]);
  return { width: read("Width"), height: read("Height") };
}

// Polls `probe` until `accept` takes its value (the window manager answers on its own time); gives the last
// value either way, for the test's assertion to show.
export async function settle(probe, accept, tries = 100) {
  let value;
  for (let i = 0; i < tries; i++) {
    try {
      value = probe();
      if (accept(value)) return value;
    } catch (error) {
      value = error;
    }
    await sleep(100);
  }
  return value;
}

export { reports };

// The colour of one pixel of the screen, as "#rrggbb".
export function pixelAt(x, y) {
  const text = x11("import", ["-window", "root", "-crop", `1x1+${x}+${y}`, "-depth", "8", "txt:-"]);
  const match = /#([0-9A-Fa-f]{6})/.exec(text);
  return match ? `#${match[1].toLowerCase()}` : text;
}

// The colour an eighth of the way into the window from its top left corner, clear of any frame or bar.
export function colourInside(id) {
  const { x, y, width, height } = geometry(id);
  return pixelAt(x + Math.floor(width / 8), y + Math.floor(height / 8));
}

// The offline page's background colour.
export const offlineBackground = "#0b1220";
