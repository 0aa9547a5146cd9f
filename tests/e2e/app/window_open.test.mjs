// kavro_open_window: pages of the platform's own host in further windows, their labels, titles, sizes and
// script, the windows that a label finds again, and what their pages may call.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { builtInStart, requests, setPage, startProgram, stopProgram, waitForReport } from "./harness.mjs";
import {
  Driver, activeWindow, drivenStart, geometry, setDrivenPage, settle, windowTitle, windowsOf,
} from "./window_driver.mjs";

let program;
let main;
let mainWindow;

const answered = { ok: true, value: null };
const refusedByAcl = { ok: false, error: "Command kavro_window_ctl not allowed by ACL" };
const unknownOp = { ok: false, error: "kavro_window_ctl: unknown op" };

before(async () => {
  await setDrivenPage("/wtest/open/main", "open-main");
  program = startProgram(["https://app.kavro.ir/wtest/open/main"]);
  await drivenStart("open-main", program);
  main = new Driver("open-main", program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
});

const allWindows = () => windowsOf(program.pid);

// Opens a driven page named `name` through the main page and gives its first report and its X window.
async function openDriven(name, args, title) {
  await setDrivenPage(`/wtest/open/${name}`, name);
  const outcome = await main.call("kavro_open_window", { url: `https://app.kavro.ir/wtest/open/${name}`, ...args });
  assert.deepEqual(outcome, answered, name);
  const started = await drivenStart(name, program);
  const [id] = await settle(() => windowsOf(program.pid, title), (ids) => ids.length === 1);
  return { started, id };
}

test("a window labelled kavro-battle-7 carries the built-in panel address and may call commands", async () => {
  const { started, id } = await openDriven("battle7", { label: "kavro-battle-7", title: "battle 7" }, "battle 7");
  assert.ok(id, "the window is on the screen");
  assert.equal(started.href, "https://app.kavro.ir/wtest/open/battle7");
  // The program was started on another address; further windows still get the built-in one, and no language.
  assert.equal(started.panel, builtInStart);
  assert.equal(started.boot, "undefined");
  assert.deepEqual(started.probe, unknownOp);
  // The default inner size; the window manager keeps the frame within the 1280-pixel-wide screen.
  assert.equal(started.size[1], 800);
  assert.equal(await settle(() => activeWindow(), (active) => active === id), id, "focused");
});

test("a label found again shows and focuses its window and navigates nothing", async () => {
  const count = allWindows().length;
  const [battle] = windowsOf(program.pid, "battle 7");
  assert.equal(await settle(() => activeWindow(), (active) => active === battle), battle);
  assert.deepEqual(await main.call("kavro_open_window", { url: "https://app.kavro.ir/wtest/open/main?via=main",
    label: "main", title: "never" }), answered);
  assert.equal(await settle(() => activeWindow(), (active) => active === mainWindow), mainWindow, "main focused");
  assert.deepEqual(await main.call("kavro_open_window", { url: "https://app.kavro.ir/wtest/open/elsewhere",
    label: "kavro-battle-7", title: "retitled", width: 500, height: 400 }), answered);
  assert.equal(await settle(() => activeWindow(), (active) => active === battle), battle, "battle 7 focused");
  assert.equal(allWindows().length, count);
  assert.equal(windowTitle(battle), "battle 7");
  assert.equal(geometry(battle).height, 800);
  assert.ok(!requests().some((r) => r.path === "/wtest/open/elsewhere" || r.query.includes("via=main")));
});

test("labels keep 48 of their letters, digits, '_' and '-'; none left is kavro-game", async () => {
  const long = "kavro-battle-" + "x".repeat(47);  // 60 characters
  await openDriven("long", { label: long, title: "long" }, "long");
  await openDriven("abc", { label: "a b/c", title: "abc" }, "abc");
  const game = await openDriven("game", { label: "!!/ .", title: "game" }, "game");
  // A page in a window without a usable label can call nothing.
  assert.deepEqual(game.started.probe, refusedByAcl);
  const count = allWindows().length;
  for (const label of [long.slice(0, 48), long.slice(0, 48) + "!", "abc", "a/b/c", "kavro-game", "", "ü?", null]) {
    const args = { url: "https://app.kavro.ir/wtest/open/never", title: "never" };
    if (label !== null) args.label = label;
    assert.deepEqual(await main.call("kavro_open_window", args), answered, `label ${label}`);
  }
  assert.equal(allWindows().length, count, "no further window");
  assert.deepEqual(windowsOf(program.pid, "never"), []);
});

test("the default title, an empty title, and sizes held to 480-7680 x 360-4320", async () => {
  const small = await openDriven("small", { label: "kavro-battle-small", width: 10, height: 10 }, "کاورو");
  assert.deepEqual(small.started.size, [480, 360]);
  assert.deepEqual([geometry(small.id).width, geometry(small.id).height], [480, 360]);
  const untitled = await openDriven("untitled", { label: "private-untitled", title: "", width: 640.6, height: 480 },
    "");
  assert.deepEqual(untitled.started.size, [640, 480]);
  assert.deepEqual(untitled.started.probe, unknownOp, "private-* may call commands");
});

test("another port on the platform's host opens; other addresses are refused and open nothing", async () => {
  await setDrivenPage("/wtest/open/port", "port");
  assert.deepEqual(await main.call("kavro_open_window", { url: "https://app.kavro.ir:8443/wtest/open/port",
    label: "kavro-battle-port", title: "port" }), answered);
  const port = await drivenStart("port", program);
  assert.equal(port.href, "https://app.kavro.ir:8443/wtest/open/port");
  const count = allWindows().length;
  const refused = "kavro_open_window: foreign host refused";
  const bad = "kavro_open_window: bad address";
  for (const [url, error] of [
    ["http://app.kavro.ir/wtest/open/refused", refused],
    ["https://www.kavro.ir/wtest/open/refused", refused],
    ["https://kavro.ir/wtest/open/refused", refused],
    ["https://app.kavro.ir.evil.example/wtest/open/refused", refused],
    ["wss://app.kavro.ir/wtest/open/refused", refused],
    ["/wtest/open/refused", bad],
    ["app.kavro.ir/wtest/open/refused", bad],
    ["https://", bad],
  ]) {
    assert.deepEqual(await main.call("kavro_open_window", { url, label: "kavro-battle-refused", title: "refused" }),
      { ok: false, error }, url);
  }
  const invalid = (key, rest) => `invalid args \`${key}\` for command \`kavro_open_window\`: ${rest}`;
  for (const [args, error] of [
    [{}, invalid("url", "command kavro_open_window missing required key url")],
    [{ url: "https://app.kavro.ir/wtest/open/refused", width: "wide" },
      invalid("width", 'invalid type: string "wide", expected f64')],
    [{ url: "https://app.kavro.ir/wtest/open/refused", title: 5 },
      invalid("title", "invalid type: integer `5`, expected a string")],
  ]) {
    assert.deepEqual(await main.call("kavro_open_window", args), { ok: false, error }, JSON.stringify(args));
  }
  assert.equal(allWindows().length, count);
  assert.ok(!requests().some((r) => r.path === "/wtest/open/refused"));
});

test("a title of 24 million characters shows its first 1,024 code points and the program runs on", async () => {
  // 1,000 two-byte letters, 23 ASCII ones and an astral character as the 1,024th code point; the page adds the
  // rest itself, so no test server carries it.
  const shown = "ک".repeat(1000) + "x".repeat(23) + "\u{1F600}";
  await setPage("/wtest/open/titler", `
    const title = ${JSON.stringify(shown)} + "و\u{1F600}" + "x".repeat(24e6);
    call("kavro_open_window", { url: "https://app.kavro.ir/wtest/open/huge", label: "kavro-battle-huge", title })
      .then((outcome) => report({ kind: "huge-title", outcome }));`);
  await setDrivenPage("/wtest/open/huge", "huge");
  assert.deepEqual(await main.call("kavro_open_window", { url: "https://app.kavro.ir/wtest/open/titler",
    label: "kavro-battle-titler", title: "titler" }), answered);
  const { outcome } = await waitForReport((all) => all.find((r) => r.kind === "huge-title"), "from the titler",
    program);
  assert.deepEqual(outcome, answered);
  await drivenStart("huge", program);
  const ids = await settle(() => windowsOf(program.pid, shown), (found) => found.length === 1);
  assert.equal(ids.length, 1, "one window with the cut title");
  assert.deepEqual(await main.call("kavro_window_ctl", { op: "probe" }), unknownOp);
  assert.equal(program.exitCode, null);
});
