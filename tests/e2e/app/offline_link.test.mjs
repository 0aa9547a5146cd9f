// The offline page after the panel has loaded: a failed link in the main window shows it and its retry loads
// the start address (not the link); a stopped navigation shows nothing; a further window never shows it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { reports, setPage, setReply, startProgram, stopProgram, waitForReport } from "./harness.mjs";
import {
  colourInside, Driver, drivenStart, offlineBackground, setDrivenPage, settle, windowsOf,
} from "./window_driver.mjs";

// Typed with an ampersand and an escaped quotation mark in its query, which the retry keeps.
const start = "https://app.kavro.ir/otest/start?a=1&b=%22x%22";
let program;
let main;
let mainWindow;

before(async () => {
  await setDrivenPage("/otest/start", "offline-start", { body: "<style>body{background:#ffffff}</style>" });
  program = startProgram([start]);
  await drivenStart("offline-start", program);
  main = new Driver("offline-start", program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
});

test("a further window shows the engine's own page for a refused connection, never the offline page", async () => {
  assert.deepEqual(await main.call("kavro_open_window", { url: "https://app.kavro.ir:9/otest/refused",
    label: "kavro-battle-down", title: "down", width: 640, height: 480 }), { ok: true, value: null });
  const [down] = await settle(() => windowsOf(program.pid, "down"), (ids) => ids.length === 1);
  const colour = await settle(() => colourInside(down), (c) => c !== "#000000" && c !== offlineBackground, 50);
  assert.notEqual(colour, offlineBackground);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.notEqual(colourInside(down), offlineBackground);
});

test("a stopped navigation shows nothing: the page that started it stays", async () => {
  await setReply({ path: "/otest/slow", content_type: "text/html", body: "<p>slow</p>", head_delay_ms: 15000 });
  await setPage("/otest/stopper", `
report({ kind: "stopper", at: "start" });
setTimeout(() => {
  location.href = "/otest/slow";
  setTimeout(() => {
    window.stop();
    setTimeout(async () => {
      await report({ kind: "stopper", at: "after stop", href: location.href });
      location.href = ${JSON.stringify(start)};
    }, 1500);
  }, 500);
}, 200);`, { body: "<style>body{background:#ffffff}</style>" });
  await main.navigate("/otest/stopper");
  const stayed = await waitForReport((all) => all.find((r) => r.kind === "stopper" && r.at === "after stop"),
    "from the stopping page after the stop", program);
  assert.equal(stayed.href, "https://app.kavro.ir/otest/stopper");
  await drivenStart("offline-start", program, 2);
});

test("a failed link shows the offline page, whose retry loads the start address with its query", async () => {
  await main.navigate("https://nowhere.kavro.invalid/link?z=1");
  assert.equal(await settle(() => colourInside(mainWindow), (c) => c === offlineBackground, 100), offlineBackground);
  // The page's timer, ten seconds after it appeared.
  const again = await drivenStart("offline-start", program, 3);
  assert.equal(again.href, start);
  assert.equal(again.panel, start);
  assert.ok(!reports().some((r) => r.href && r.href.includes("nowhere")));
});
