// kavro_open_app_window: a page of the platform's own host in a second copy of the program, started with the
// parsed address as its only argument, not waited for and reaped when it ends.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, stopProgram } from "./harness.mjs";
import { Driver, drivenStart, setDrivenPage, settle } from "./window_driver.mjs";

let program;
let main;

before(async () => {
  await setDrivenPage("/wtest/app/main", "app-main");
  program = startProgram(["https://app.kavro.ir/wtest/app/main"]);
  await drivenStart("app-main", program);
  main = new Driver("app-main", program);
});

after(async () => {
  if (program) await stopProgram(program);
});

// The processes whose parent is `pid`, with their arguments and state.
function childrenOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = fs.readFileSync(`/proc/${entry}/status`, "utf8");
      if (Number(/^PPid:\s+(\d+)/m.exec(status)[1]) !== pid) continue;
      const args = fs.readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0").slice(0, -1);
      found.push({ pid: Number(entry), args, state: /^State:\s+(\S)/m.exec(status)[1] });
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

// The program's own children, leaving out the engine's helper processes.
const secondPrograms = () => childrenOf(program.pid).filter((child) => child.args[0] === fs.realpathSync(process.env.KAVRO_PROGRAM));

test("refused addresses answer without the command's name and start nothing", async () => {
  for (const [url, error] of [
    ["https://www.kavro.ir/wtest/app/second", "foreign host refused"],
    ["http://app.kavro.ir/wtest/app/second", "foreign host refused"],
    ["https://evil.example/wtest/app/second", "foreign host refused"],
    ["/wtest/app/second", "bad address"],
    ["https://[::1/", "bad address"],
  ]) {
    assert.deepEqual(await main.call("kavro_open_app_window", { url }), { ok: false, error }, url);
  }
  assert.deepEqual(await main.call("kavro_open_app_window", {}), { ok: false,
    error: "invalid args `url` for command `kavro_open_app_window`: command kavro_open_app_window missing required key url" });
  await sleep(300);
  assert.deepEqual(secondPrograms(), []);
});

test("a good address starts a second program on that address, which is reaped when it ends", async () => {
  await setDrivenPage("/wtest/app/second", "app-second");
  // Written loosely: the second program gets the address as the URL parser writes it.
  const typed = "https://APP.kavro.ir:443/wtest/app/second?q=a b&r=1";
  const parsed = "https://app.kavro.ir/wtest/app/second?q=a%20b&r=1";
  assert.deepEqual(await main.call("kavro_open_app_window", { url: typed }), { ok: true, value: null });
  const second = await drivenStart("app-second", program);
  assert.equal(second.href, parsed);
  assert.equal(second.panel, parsed, "its start address");
  assert.equal(second.boot, "", "a main window of its own");
  const [child] = secondPrograms();
  assert.deepEqual(child.args.slice(1), [parsed]);

  process.kill(child.pid, "SIGTERM");
  const gone = await settle(() => secondPrograms(), (children) => children.length === 0);
  assert.deepEqual(gone, [], "no zombie left behind");
  assert.equal(program.exitCode, null, "the first program still runs");
  assert.deepEqual(await main.call("kavro_window_ctl", { op: "probe" }),
    { ok: false, error: "kavro_window_ctl: unknown op" });
});
