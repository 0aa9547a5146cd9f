// Start addresses from the command line: kept as typed when https on the platform's host, else the built-in
// one; typed with a capital scheme, the main window opens the program's own page instead of the panel.
import assert from "node:assert/strict";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { builtInStart, reports, requests, startProgram, stopProgram, waitForReport } from "./harness.mjs";

// Starts the program and gives the first panel report of this start.
async function firstPanel(args, options) {
  const since = reports().length;
  const program = startProgram(args, options);
  try {
    return await waitForReport((all) => all.find((r) => r.kind === "panel"), `for ${args}`, program, since);
  } finally {
    await stopProgram(program);
  }
}

test("an https address on the platform's host is kept exactly as typed", async () => {
  const typed = "https://APP.Kavro.ir/app/time-marvo?nochain=1&q=\"\\'<b>";
  const panel = await firstPanel([typed, "https://www.kavro.ir/ignored"]);
  assert.ok(panel.href.startsWith("https://app.kavro.ir/app/time-marvo?nochain=1&q="), panel.href);
  assert.equal(panel.panel, typed);
  assert.equal(panel.boot, "");  // no "Installer Language" value
  assert.deepEqual(panel.calls.gate_open, { ok: true, value: null });
  assert.deepEqual(panel.calls.ready, { ok: true, value: null });
});

test("another port on the platform's host is accepted too", async () => {
  const typed = "https://app.kavro.ir:8443/app/time-marvo?nochain=1";
  const panel = await firstPanel([typed], { registry: ["REG_SZ", "1033"] });
  assert.equal(panel.href, typed);
  assert.equal(panel.panel, typed);
  assert.equal(panel.boot, "en");
});

test("an http address is refused: the built-in start address opens", async () => {
  const panel = await firstPanel(["http://app.kavro.ir/app/time-marvo?nochain=1"], {
    registry: ["REG_DWORD", "0x429"],
  });
  assert.equal(panel.href, builtInStart);
  assert.equal(panel.panel, builtInStart);
  assert.equal(panel.boot, "");
});

test("a capital scheme is accepted as typed but the main window opens the program's own page", async () => {
  const caps = startProgram(["HTTPS://app.kavro.ir/app/time-marvo?nochain=1&from=caps"]);
  try {
    // A second program started after it shows when the first has had the time to load its page.
    const since = reports().length;
    const barrier = startProgram(["https://app.kavro.ir/app/time-marvo?nochain=1&from=barrier"]);
    try {
      await waitForReport((all) => all.find((r) => r.kind === "panel"), "from the second program", barrier, since);
    } finally {
      await stopProgram(barrier);
    }
    await sleep(1000);
    assert.equal(caps.exitCode, null, `the program still runs: ${caps.output}`);
    const panelRequests = requests().filter((r) => r.path.startsWith("/app/time-marvo"));
    assert.ok(panelRequests.some((r) => r.query.includes("from=barrier")));
    assert.ok(!panelRequests.some((r) => r.query.includes("from=caps")), JSON.stringify(panelRequests));
  } finally {
    await stopProgram(caps);
  }
});
