// The window and webview areas through the page API's functions, read back from the X server with xwininfo,
// xprop and xdotool: positions and sizes, states, monitors, the cursor, the maximisation toggle, the webview
// list and the developer tools.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, test } from "node:test";

import { startProgram, stopProgram } from "./harness.mjs";
import { Runner, runnerStart, setRunnerPage, settleAsync } from "./builtins_driver.mjs";
import { activeWindow, frameExtents, geometry, screenSize, settle, windowTitle, windowsOf, wmState } from "./window_driver.mjs";

let program;
let page;
let mainWindow;
let otherWindow;

before(async () => {
  await setRunnerPage("/btest/window", "window");
  await setRunnerPage("/btest/other", "other", { title: "other page" });
  program = startProgram(["https://app.kavro.ir/btest/window"]);
  await runnerStart("window", program);
  page = new Runner("window", program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
  assert.deepEqual(await page.run(`return shell.core.invoke("kavro_open_window", {
    url: "https://app.kavro.ir/btest/other", label: "kavro-battle-other", title: "other window", width: 500, height: 400 })`),
  { ok: true, value: null });
  await runnerStart("other", program);
  [otherWindow] = await settle(() => windowsOf(program.pid, "other window"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
});

const both = (x, y) => ({ physical: x, logical: y === undefined ? x : y });

// What the page reads of a window, next to what the X server reports for it.
async function readWindow(label) {
  const arg = label === undefined ? "" : JSON.stringify(label);
  return page.value(`const w = shell.window;
    return { inner: await w.innerBounds(${arg}), outer: await w.outerBounds(${arg}),
      innerPosition: await w.innerPosition(${arg}), innerSize: await w.innerSize(${arg}),
      outerPosition: await w.outerPosition(${arg}), outerSize: await w.outerSize(${arg}),
      scale: await w.scaleFactor(${arg}), title: await w.title(${arg}) };`);
}

function xWindow(id) {
  const g = geometry(id);
  const [left, right, top, bottom] = frameExtents(id) ?? [0, 0, 0, 0];
  return {
    inner: { x: g.x, y: g.y, width: g.width, height: g.height },
    outer: { x: g.x - left, y: g.y - top, width: g.width + left + right, height: g.height + top + bottom },
  };
}

test("positions, sizes and bounds are those the X server reports, logical and physical alike", async () => {
  for (const [label, id, title] of [[undefined, mainWindow, "Time Tracking"], ["kavro-battle-other", otherWindow, "other window"]]) {
    const seen = await readWindow(label);
    const x = xWindow(id);
    assert.deepEqual(seen, {
      inner: both(x.inner), outer: both(x.outer),
      innerPosition: both({ x: x.inner.x, y: x.inner.y }), innerSize: both({ width: x.inner.width, height: x.inner.height }),
      outerPosition: both({ x: x.outer.x, y: x.outer.y }), outerSize: both({ width: x.outer.width, height: x.outer.height }),
      scale: 1, title,
    }, `window ${label ?? "main"}`);
    assert.equal(windowTitle(id), title);
  }
  assert.deepEqual(await page.value(`return shell.window.getAllWindows()`), ["kavro-battle-other", "main"]);
  assert.deepEqual(await page.run(`return shell.window.innerSize("nope")`), { ok: false, error: "window `nope` not found" });
  assert.deepEqual(await page.run(`return shell.window.title(7)`), { ok: false,
    error: "invalid args `label` for command `plugin:window|title`: invalid type: integer `7`, expected a string" });
});

test("state flags follow the window manager, and the maximisation toggles", async () => {
  const flags = ["isFocused", "isMaximized", "isMinimized", "isFullscreen", "isVisible", "isDecorated",
    "isResizable", "isEnabled", "isAlwaysOnTop", "isMaximizable", "isMinimizable", "isClosable"];
  const read = (label) => page.value(`const out = {};
    for (const flag of ${JSON.stringify(flags)}) out[flag] = await shell.window[flag](${JSON.stringify(label)});
    out.theme = await shell.window.theme(${JSON.stringify(label)});
    return out;`);
  const focused = activeWindow();
  const expected = (id, maximized) => ({ isFocused: focused === id, isMaximized: maximized, isMinimized: false,
    isFullscreen: false, isVisible: true, isDecorated: true, isResizable: true, isEnabled: true,
    isAlwaysOnTop: false, isMaximizable: true, isMinimizable: true, isClosable: true, theme: "light" });
  assert.deepEqual(await read("main"), expected(mainWindow, false));
  assert.deepEqual(await read("kavro-battle-other"), expected(otherWindow, false));

  assert.deepEqual(await page.run(`return shell.window.toggleMaximize("kavro-battle-other")`), { ok: true, value: null });
  const state = await settle(() => wmState(otherWindow), (atoms) => atoms.includes("MAXIMIZED_VERT"));
  assert.ok(state.includes("MAXIMIZED_HORZ"), `state ${state}`);
  assert.equal(await settleAsync(() => page.value(`return shell.window.isMaximized("kavro-battle-other")`), (v) => v === true), true);
  assert.deepEqual(await page.run(`return shell.window.toggleMaximize("kavro-battle-other")`), { ok: true, value: null });
  const after = await settle(() => wmState(otherWindow), (atoms) => !atoms.includes("MAXIMIZED_VERT"));
  assert.ok(!after.includes("MAXIMIZED_HORZ"), `state ${after}`);
});

test("monitors and the cursor are those of the display", async () => {
  const screen = screenSize();
  const monitor = { position: { x: 0, y: 0 }, size: screen, work_area: { x: 0, y: 0, ...screen }, scale_factor: 1 };
  const seen = await page.value(`const w = shell.window;
    return { all: await w.availableMonitors(), current: await w.currentMonitor(), primary: await w.primaryMonitor(),
      at: await w.monitorFromPoint(10, 20), outside: await w.monitorFromPoint(${screen.width + 5}, 0) };`);
  const withoutNames = (m) => m && { ...m, name: undefined, work_area: undefined };
  assert.deepEqual(seen.all.map(withoutNames), [withoutNames(monitor)]);
  assert.deepEqual(withoutNames(seen.current), withoutNames(monitor));
  assert.deepEqual(seen.at, seen.all[0]);
  assert.equal(seen.outside, null);
  assert.ok(seen.primary === null || JSON.stringify(seen.primary) === JSON.stringify(seen.all[0]), JSON.stringify(seen.primary));

  execFileSync("xdotool", ["mousemove", "123", "45"]);
  const location = execFileSync("xdotool", ["getmouselocation", "--shell"], { encoding: "utf8" });
  const [, mx] = /X=(\d+)/.exec(location);
  const [, my] = /Y=(\d+)/.exec(location);
  assert.deepEqual(await page.value(`return shell.window.cursorPosition()`),
    both({ x: Number(mx), y: Number(my) }));
});

test("webviews are listed with their windows, placed in them, and the developer tools toggle", async () => {
  assert.deepEqual(await page.value(`return shell.webview.getAllWebviews()`), [
    { label: "kavro-battle-other", window_label: "kavro-battle-other" }, { label: "main", window_label: "main" }]);
  const g = geometry(mainWindow);
  assert.deepEqual(await page.value(`return [await shell.webview.webviewPosition(), await shell.webview.webviewSize("main")]`),
    [both({ x: 0, y: 0 }), both({ width: g.width, height: g.height })]);
  assert.deepEqual(await page.run(`return shell.webview.webviewSize("gone")`), { ok: false, error: "window `gone` not found" });

  // WebKit docks the inspector inside the webview, where it takes room from the page, or gives it a window
  // of its own.
  const before = windowsOf(program.pid).length;
  const shown = () => page.value(`return [innerWidth, innerHeight]`).then(([width, height]) =>
    windowsOf(program.pid).length > before || height < g.height || width < g.width);
  assert.deepEqual(await page.run(`return shell.webview.toggleDevtools()`), { ok: true, value: true });
  assert.equal(await settleAsync(shown, (v) => v === true), true);
  assert.deepEqual(await page.run(`return shell.webview.toggleDevtools()`), { ok: true, value: false });
  assert.equal(await settleAsync(shown, (v) => v === false), false);
});
