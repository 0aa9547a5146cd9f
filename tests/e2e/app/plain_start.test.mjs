// A plain start: the built-in panel, its globals, the own-page commands, the names the gate and the dispatch
// refuse, frames that try to call, and the same commands from pages on other origins.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { builtInStart, reports, screenshot, startProgram, stopProgram, waitForReport } from "./harness.mjs";

let program;
let panel;

before(async () => {
  program = startProgram([], { registry: ["REG_SZ", "1065"] });
  panel = await waitForReport((all) => all.find((r) => r.kind === "panel"), "from the panel", program);
});

after(async () => {
  if (program) await stopProgram(program);
});

const allowed = (cmd) => ({ ok: false, error: `Command ${cmd} not allowed by ACL` });
const notFound = (cmd) => ({ ok: false, error: `Command ${cmd} not found` });
const answered = { ok: true, value: null };

test("the main window opens the built-in start address with its globals", () => {
  assert.equal(panel.href, builtInStart);
  assert.equal(panel.panel, builtInStart);
  assert.equal(panel.boot, "fa");
  assert.equal(panel.shell, "object");
  // 1280 x 800 asked for; the sandbox's screen is 1280 wide, so the window manager's border takes its two
  // pixels from the width.
  assert.equal(panel.size[1], 800);
  assert.ok(panel.size[0] >= 1270 && panel.size[0] <= 1280, `width ${panel.size[0]}`);
});

test("the gate and ready commands answer null on the own page, whatever the payload", () => {
  for (const key of ["gate_open", "gate_show", "ready", "ready_again", "gate_show_again", "ready_bytes",
    "gate_open_buffer", "ready_unused_keys", "ready_not_object"]) {
    assert.deepEqual(panel.calls[key], answered, key);
  }
});

test("permitted names outside the dispatch are not found; names outside the table are refused", () => {
  assert.deepEqual(panel.calls.zivo_devtools, notFound("zivo_devtools"));
  assert.deepEqual(panel.calls.zivo_set_options, notFound("zivo_set_options"));
  assert.deepEqual(panel.calls.zivo_private_window, notFound("zivo_private_window"));
  assert.deepEqual(panel.calls.outside, allowed("kavro_nonexistent"));
  assert.deepEqual(panel.calls.builtin_outside, allowed("plugin:window|set_size"));
  // A near miss of a command name is no name of the permission table either, so the gate refuses it before
  // the dispatch could.
  assert.deepEqual(panel.calls.near_case, allowed("kavro_gate_Open"));
  assert.deepEqual(panel.calls.near_space, allowed("kavro_app_ready "));
  assert.deepEqual(panel.calls.near_short, allowed("kavro_app_read"));
});

test("frames get neither the window script nor the page API, and their direct posts are refused", async () => {
  const frames = await waitForReport((all) => {
    // The panel shown again at the end loads its frames again; the first two are this visit's.
    const found = all.filter((r) => r.kind === "frame");
    return found.length >= 2 ? found.slice(0, 2) : undefined;
  }, "from both frames", program);
  const hosts = frames.map((frame) => new URL(frame.href).host).sort();
  assert.deepEqual(hosts, ["app.kavro.ir", "www.kavro.ir"]);
  for (const frame of frames) {
    assert.equal(frame.panel, "undefined", frame.href);
    assert.equal(frame.boot, "undefined", frame.href);
    assert.equal(frame.shell, "undefined", frame.href);
    assert.equal(frame.handler, "object", frame.href);
    for (const [key, cmd] of [["no_key", "kavro_app_ready"], ["made_up_key", "kavro_gate_open"]]) {
      const outcome = frame[key];
      const text = outcome.ok ? outcome.value && outcome.value.error : outcome.error;
      assert.notEqual(outcome.ok && outcome.value && outcome.value.ok, true, `${frame.href} ${key}`);
      assert.equal(text, `Command ${cmd} not allowed by ACL`, `${frame.href} ${key}`);
    }
  }
});

test("pages on other origins: refused by the gate, or not the own page", async () => {
  const probes = await waitForReport((all) => {
    const found = all.filter((r) => r.kind === "probe");
    return found.length === 5 ? found : undefined;
  }, "from the five other origins", program);
  const byOrigin = Object.fromEntries(probes.map((probe) => [new URL(probe.href).origin, probe]));
  const refused = (probe) => ({
    gate_open: allowed("kavro_gate_open"),
    gate_show: allowed("kavro_gate_show"),
    ready: allowed("kavro_app_ready"),
    zivo_devtools: allowed("zivo_devtools"),
  });
  const notOwn = {
    gate_open: { ok: false, error: "gate: not the application's own page" },
    gate_show: { ok: false, error: "gate: not the application's own page" },
    ready: { ok: false, error: "ready: not the application's own page" },
    zivo_devtools: notFound("zivo_devtools"),
  };
  assert.deepEqual(byOrigin["https://app.kavro.ir:8443"].calls, refused(), "another port");
  assert.deepEqual(byOrigin["http://app.kavro.ir"].calls, refused(), "http");
  assert.deepEqual(byOrigin["https://kavro.ir"].calls, refused(), "the bare domain");
  assert.deepEqual(byOrigin["https://www.kavro.ir"].calls, notOwn, "the second origin");
  assert.deepEqual(byOrigin["https://a.kavro.ir"].calls, notOwn, "a subdomain");
  for (const probe of probes) assert.equal(probe.shell, "object", probe.href);
});

test("back on the panel, the window shows it; a screenshot is kept", async () => {
  await waitForReport((all) => all.find((r) => r.kind === "final"), "from the panel shown again", program);
  await sleep(700);  // let the page paint before the picture
  const file = await screenshot("main-window.png");
  assert.ok(fs.statSync(file).size > 0);
  assert.equal(program.exitCode, null, "the program still runs");
  assert.ok(reports().every((r) => r.kind !== "panel" || r.href.startsWith("https://app.kavro.ir/")));
});
