// kavro_window_ctl on the main window and on a further window, read back from the X server: sizes, their
// clamping, centring, fullscreen, maximization, decorations and closing.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startProgram, stopProgram } from "./harness.mjs";
import {
  Driver, drivenStart, frameExtents, geometry, screenSize, setDrivenPage, settle, windowsOf, wmState,
} from "./window_driver.mjs";

let program;
let main;
let mainWindow;
let battle;
let battleWindow;

before(async () => {
  await setDrivenPage("/wtest/ctl/main", "ctl-main");
  await setDrivenPage("/wtest/ctl/battle", "ctl-battle", { title: "battle page" });
  program = startProgram(["https://app.kavro.ir/wtest/ctl/main"]);
  await drivenStart("ctl-main", program);
  main = new Driver("ctl-main", program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
  assert.deepEqual(await main.call("kavro_open_window", {
    url: "https://app.kavro.ir/wtest/ctl/battle", label: "kavro-battle-ctl", title: "ctl battle",
  }), { ok: true, value: null });
  await drivenStart("ctl-battle", program);
  battle = new Driver("ctl-battle", program);
  [battleWindow] = await settle(() => windowsOf(program.pid, "ctl battle"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
});

const answered = { ok: true, value: null };

// The window's client size, its state and whether its frame is centred on the screen: to the pixel that the
// halving rounds off, on each side where the frame fits (the window manager keeps a larger frame's corner on
// the screen).
function shape(id) {
  const { x, y, width, height } = geometry(id);
  const [left, right, top, bottom] = frameExtents(id) ?? [0, 0, 0, 0];
  const screen = screenSize();
  const centredOn = (start, size, room) => size > room + 2 || Math.abs(start - (room - size) / 2) <= 1;
  return {
    size: [width, height],
    state: wmState(id).filter((atom) => atom === "FULLSCREEN" || atom.startsWith("MAXIMIZED")),
    centred: centredOn(x - left, width + left + right, screen.width) &&
      centredOn(y - top, height + top + bottom, screen.height),
  };
}

async function settledShape(id, size) {
  return settle(() => shape(id), (seen) => seen.size[0] === size[0] && seen.size[1] === size[1] &&
    seen.state.length === 0 && seen.centred, 50);
}

test("size without sizes gives 1280 x 800, out of maximization and fullscreen, centred", async () => {
  assert.deepEqual(await main.call("kavro_window_ctl", { op: "maximize" }), answered);
  const maximized = await settle(() => wmState(mainWindow), (state) => state.includes("MAXIMIZED_VERT"));
  assert.ok(maximized.includes("MAXIMIZED_HORZ"), `maximized: ${maximized}`);
  assert.deepEqual(await main.call("kavro_window_ctl", { op: "size" }), answered);
  assert.deepEqual(await settledShape(mainWindow, [1280, 800]), { size: [1280, 800], state: [], centred: true });

  assert.deepEqual(await main.call("kavro_window_ctl", { op: "fullscreen" }), answered);
  const full = await settle(() => wmState(mainWindow), (state) => state.includes("FULLSCREEN"));
  assert.ok(full.includes("FULLSCREEN"), `fullscreen: ${full}`);
  const screen = screenSize();
  assert.deepEqual(geometry(mainWindow), { x: 0, y: 0, width: screen.width, height: screen.height });
  assert.deepEqual(await main.call("kavro_window_ctl", { op: "size", width: 700, height: null }), answered);
  assert.deepEqual(await settledShape(mainWindow, [700, 800]), { size: [700, 800], state: [], centred: true });
});

test("sizes are held to 320-7680 x 240-4320", async () => {
  for (const [width, height, expected] of [
    [100, 99999, [320, 4320]],
    [99999, -5, [7680, 240]],
    [640.4, 480, [640, 480]],
  ]) {
    assert.deepEqual(await battle.call("kavro_window_ctl", { op: "size", width, height }), answered);
    const seen = await settledShape(battleWindow, expected);
    assert.deepEqual(seen, { size: expected, state: [], centred: true }, `${width} x ${height}`);
  }
});

test("the main window keeps its minimum size of 480 x 360", async () => {
  assert.deepEqual(await main.call("kavro_window_ctl", { op: "size", width: 320, height: 240 }), answered);
  assert.deepEqual(await settledShape(mainWindow, [480, 360]), { size: [480, 360], state: [], centred: true });
});

test("other ops, wrong inputs and wrong spellings touch no window", async () => {
  const before = geometry(battleWindow);
  const unknown = "kavro_window_ctl: unknown op";
  const invalid = (key, rest) => `invalid args \`${key}\` for command \`kavro_window_ctl\`: ${rest}`;
  for (const [args, error] of [
    [{ op: "Size" }, unknown],
    [{ op: "minimize" }, unknown],
    [{ op: "size " }, unknown],
    [{ op: "" }, unknown],
    [{}, invalid("op", "command kavro_window_ctl missing required key op")],
    [{ op: null }, invalid("op", "invalid type: null, expected a string")],
    // Every input is decoded before the op is looked at.
    [{ op: "fullscreen", width: "5" }, invalid("width", 'invalid type: string "5", expected f64')],
    [{ op: "frameless", height: true }, invalid("height", "invalid type: boolean `true`, expected f64")],
  ]) {
    assert.deepEqual(await battle.call("kavro_window_ctl", args), { ok: false, error }, JSON.stringify(args));
  }
  assert.deepEqual(geometry(battleWindow), before);
  assert.deepEqual(wmState(battleWindow).filter((a) => a === "FULLSCREEN"), []);
  assert.notDeepEqual(frameExtents(battleWindow), [0, 0, 0, 0]);
});

test("frameless and framed take the frame away and give it back; front answers null", async () => {
  assert.deepEqual(await battle.call("kavro_window_ctl", { op: "frameless" }), answered);
  assert.deepEqual(await settle(() => frameExtents(battleWindow), (f) => f && f.every((n) => n === 0)),
    [0, 0, 0, 0]);
  assert.deepEqual(await battle.call("kavro_window_ctl", { op: "framed" }), answered);
  const framed = await settle(() => frameExtents(battleWindow), (f) => f && f.some((n) => n > 0));
  assert.ok(framed.some((n) => n > 0), `framed: ${framed}`);
  assert.deepEqual(await battle.call("kavro_window_ctl", { op: "front" }), answered);
});

test("close closes the calling window only; the last one ends the program", async () => {
  await battle.post("kavro_window_ctl", { op: "close" });
  assert.deepEqual(await settle(() => windowsOf(program.pid, "ctl battle"), (ids) => ids.length === 0), []);
  assert.equal(program.exitCode, null, "the program still runs");
  // A search of the windows fails while a window goes away under it: ask until the screen has settled.
  assert.deepEqual(await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1),
    [mainWindow]);
  await main.post("kavro_window_ctl", { op: "close" });
  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.output);
});
