// A web content process killed under a window: the main window loads the Start address again, a further
// window its current address; the third end within 30 s shows the main window's offline page instead.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { after, before, test } from "node:test";

import { startProgram, stopProgram } from "./harness.mjs";
import {
  colourInside, Driver, drivenStart, offlineBackground, setDrivenPage, settle, windowsOf,
} from "./window_driver.mjs";

const start = "https://app.kavro.ir/etest/start";
let program;
let main;
let mainWindow;
let starts = 1;

before(async () => {
  await setDrivenPage("/etest/start", "ends-start", { body: "<style>body{background:#ffffff}</style>" });
  await setDrivenPage("/etest/elsewhere", "ends-elsewhere");
  await setDrivenPage("/etest/further", "ends-further");
  await setDrivenPage("/etest/further-next", "ends-further-next");
  program = startProgram([start]);
  await drivenStart("ends-start", program);
  main = new Driver("ends-start", program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
});

// The program's web content processes: its descendants named WebKitWebProcess (the sandbox puts a launcher
// between them).
function webProcesses() {
  const parents = new Map();
  const names = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      names.set(entry, stat.slice(stat.indexOf("(") + 1, close));
      parents.set(entry, stat.slice(close + 2).split(" ")[1]);
    } catch {}
  }
  const below = (pid) => {
    for (let at = parents.get(pid); at && at !== "0"; at = parents.get(at)) {
      if (at === String(program.pid)) return true;
    }
    return false;
  };
  return [...names].filter(([pid, name]) => name.startsWith("WebKitWebProces") && below(pid)).map(([pid]) => pid);
}

function killWebProcesses() {
  const pids = webProcesses();
  assert.ok(pids.length > 0, "the program has web processes");
  for (const pid of pids) process.kill(Number(pid), "SIGKILL");
}

test("a killed web process: the main window comes back on the Start address, a further window where it was",
  async () => {
    await main.navigate("/etest/elsewhere");
    await drivenStart("ends-elsewhere", program);
    killWebProcesses();
    const again = await drivenStart("ends-start", program, ++starts);
    assert.equal(again.href, start);

    const opened = await main.call("kavro_open_window", { url: "https://app.kavro.ir/etest/further",
      label: "kavro-battle-7", title: "further" });
    assert.deepEqual(opened, { ok: true, value: null });
    await drivenStart("ends-further", program);
    await new Driver("ends-further", program).navigate("/etest/further-next");
    await drivenStart("ends-further-next", program);
    killWebProcesses();
    assert.equal((await drivenStart("ends-further-next", program, 2)).href, "https://app.kavro.ir/etest/further-next");
    assert.equal((await drivenStart("ends-start", program, ++starts)).href, start);
  });

test("the third end within 30 s shows the offline page in the main window", async () => {
  killWebProcesses();
  // The further window may lie over the main one.
  execFileSync("xdotool", ["windowactivate", "--sync", mainWindow]);
  const inside = () => colourInside(mainWindow);
  assert.equal(await settle(inside, (colour) => colour === offlineBackground, 100), offlineBackground);
  assert.equal(program.exitCode, null);
});
