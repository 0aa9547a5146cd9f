// The self-update through the real page API: chunks raise one "kavro://update-progress" event each, the
// install checks sizes, starts the installer by its kind and the program ends with exit code 0 soon after.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import {
  beginOverPlantedEntries, holdingInstaller, installerRuns as installerRunsIn, startDriver, testInstaller,
} from "./korvan_driver.mjs";
import { readArgumentLog, setReply, stopProgram } from "./harness.mjs";

const work = fs.mkdtempSync(path.join(process.env.KAVRO_SANDBOX_DIR, "update-"));
const tmp = path.join(work, "tmp");
const folder = path.join(tmp, "kavro-update");
const logs = {
  cmd: path.join(work, "cmd.log"),
  xdg: path.join(work, "xdg-open.log"),
  installer: path.join(work, "installer.log"),
};

const installer = () => testInstaller(logs.installer);
const installerRuns = () => installerRunsIn(logs.installer);

const ok = (value) => ({ ok: true, value });
const failed = (error) => ({ ok: false, error });

async function startDriven(env = {}) {
  const page = await startDriver({
    env: { TMPDIR: tmp, KAVRO_TEST_CMD_LOG: logs.cmd, KAVRO_TEST_XDG_OPEN_LOG: logs.xdg, ...env },
  });
  return { program: page.program, page };
}

// The progress events the page has seen, once there are at least `count`.
function eventsWhenThere(page, count) {
  return page.run(`
    for (let i = 0; i < 100 && progressEvents.length < ${count}; i++) await new Promise((r) => setTimeout(r, 50));
    return progressEvents.map((payload) => ({ keys: Object.keys(payload), payload }));`);
}

async function waitFor(find, what) {
  for (let i = 0; i < 100; i++) {
    const found = find();
    if (found) return found;
    await sleep(100);
  }
  throw new Error(`no ${what}`);
}

test("chunks raise one progress event each; the install starts cmd and the program ends with code 0", async () => {
  const { program, page } = await startDriven();
  try {
    assert.deepEqual(await page.call("kavro_update_install", {}), failed("no download in progress"));
    assert.deepEqual(await page.call("kavro_update_chunk", { data: "TWFu" }), failed("no download in progress"));

    // Without a total every event says -1; a chunk that fails raises none.
    const unannounced = await page.sendFile(crypto.randomBytes(300),
      { prefix: "kavro_update", filename: "a.exe", total: null, chunkSize: 100 });
    assert.deepEqual(unannounced.chunks, [ok(100), ok(200), ok(300)]);
    assert.deepEqual(await page.call("kavro_update_chunk", { data: "!" }), failed("bad base64"));
    let events = await eventsWhenThere(page, 3);
    assert.deepEqual(events.map((e) => e.payload),
      [100, 200, 300].map((received) => ({ received, total: 0, percent: -1 })));

    // With a total: 1 byte of 200 is 1 percent (the half rounds up), 199 of 200 is 100.
    const bytes = installer();
    const total = 200;
    const begun = await page.call("kavro_update_begin", { filename: "../Kavro-Update.EXE", total });
    assert.deepEqual(begun, ok(path.join(folder, "Kavro-Update.EXE")));
    assert.deepEqual(await page.call("kavro_update_install", {}), failed("incomplete download"));
    const pieces = [bytes.subarray(0, 1), bytes.subarray(1, 199)];
    for (const piece of pieces) await page.call("kavro_update_chunk", { data: piece.toString("base64") });
    events = (await eventsWhenThere(page, 5)).slice(3);
    for (const event of events) assert.deepEqual(event.keys, ["received", "total", "percent"]);
    assert.deepEqual(events.map((e) => e.payload), [
      { received: 1, total, percent: 1 },
      { received: 199, total, percent: 100 },
    ]);
    assert.deepEqual(await page.call("kavro_update_install", {}), failed("size mismatch"));
    // A file on disk longer than what was received is incomplete; the download stays for another try.
    fs.appendFileSync(begun.value, "x");
    assert.deepEqual(await page.call("kavro_update_install", {}), failed("incomplete download"));

    // The whole installer, announced right: cmd starts it with the update switches and is not waited for.
    const sent = await page.sendFile(bytes, { prefix: "kavro_update", filename: "Kavro-Update.exe" });
    const file = path.join(folder, "Kavro-Update.exe");
    assert.deepEqual(sent.begin, ok(file));
    const before = readArgumentLog(logs.cmd).length;
    assert.deepEqual(await page.call("kavro_update_install", {}), ok(file));
    // Nothing waits for cmd: its record comes when it has started.
    await waitFor(() => readArgumentLog(logs.cmd).length > before, "run of cmd");
    assert.deepEqual(readArgumentLog(logs.cmd).slice(before), [["/C", "start", "", file, "/S", "/UPDATE", "/R"]]);
    const exit = await program.exited;
    assert.deepEqual(exit, { code: 0, signal: null }, program.output);
    await waitFor(() => installerRuns().length === 1, "run of the installer");
    assert.deepEqual(installerRuns(), ["ran /S /UPDATE /R"]);
    assert.ok(fs.existsSync(file), "the installer file stays");
  } finally {
    await stopProgram(program);
  }
});

test("an AppImage update gets its owner's execute bit and runs as itself", async () => {
  const { program, page } = await startDriven();
  try {
    const before = installerRuns().length;
    const sent = await page.sendFile(installer(), { prefix: "kavro_update", filename: "Kavro.AppImage" });
    const file = path.join(folder, "Kavro.AppImage");
    assert.equal(fs.statSync(file).mode & 0o100, 0);
    assert.deepEqual(await page.call("kavro_update_install", {}), ok(sent.begin.value));
    assert.equal(fs.statSync(file).mode & 0o100, 0o100);
    assert.deepEqual(await program.exited, { code: 0, signal: null }, program.output);
    await waitFor(() => installerRuns().length === before + 1, "run of the AppImage");
    assert.equal(installerRuns().at(-1), "ran ");
  } finally {
    await stopProgram(program);
  }
});

test("a .deb update goes to xdg-open; without one the install fails and the program runs on", async () => {
  let { program, page } = await startDriven();
  try {
    await page.sendFile(installer(), { prefix: "kavro_update", filename: "kavro.deb" });
    const file = path.join(folder, "kavro.deb");
    assert.deepEqual(await page.call("kavro_update_install", {}), ok(file));
    assert.deepEqual(await program.exited, { code: 0, signal: null }, program.output);
    await waitFor(() => readArgumentLog(logs.xdg).length > 0, "run of xdg-open");
    assert.deepEqual(readArgumentLog(logs.xdg), [[file]]);
  } finally {
    await stopProgram(program);
  }

  // No stand-ins on the search path, and this machine has no xdg-open of its own.
  ({ program, page } = await startDriven({ PATH: "/usr/bin:/bin" }));
  try {
    await page.sendFile(installer(), { prefix: "kavro_update", filename: "kavro.deb" });
    assert.deepEqual(await page.call("kavro_update_install", {}),
      failed("Failed to start installer: No such file or directory (os error 2)"));
    // The download stays for another try; the program keeps running.
    assert.deepEqual(await page.call("kavro_update_install", {}),
      failed("Failed to start installer: No such file or directory (os error 2)"));
    await sleep(1500);
    assert.equal(program.exitCode, null, "the program still runs");
  } finally {
    await stopProgram(program);
  }
});

test("a lax update folder is made private, planted entries are replaced, and a running update keeps its file",
  async () => {
    const { program, page } = await startDriven();
    try {
      await beginOverPlantedEntries(page, { folder, prefix: "kavro_update", precious: path.join(work, "precious") });

      // The update runs and holds its own file while the page, in the 0.9 s before the program ends, begins
      // and sends another one of the same name.
      const marks = { started: path.join(work, "started"), release: path.join(work, "release"),
        seen: path.join(work, "seen") };
      const first = holdingInstaller(marks);
      const sent = await page.sendFile(first, { prefix: "kavro_update", filename: "Kavro.AppImage" });
      const second = crypto.randomBytes(300);
      // The page begins only once the update has its file open: what a program reads of its path before that
      // is whatever the name holds by then.
      const go = `/__korvan/${page.runId}/go`;
      const answered = page.run(`
        const install = await call("kavro_update_install", {});
        while (!(await fetch(${JSON.stringify(go)}, { cache: "no-store" })).ok) {
          await new Promise((resolve) => setTimeout(resolve, 10));
        }
        const begin = await call("kavro_update_begin", { filename: "Kavro.AppImage", total: 300 });
        const chunk = await call("kavro_update_chunk", { data: ${JSON.stringify(second.toString("base64"))} });
        return { install, begin, chunk };`);
      answered.catch(() => {});  // awaited below, once the page may go on
      for (let i = 0; i < 1000 && !fs.existsSync(marks.started); i++) await sleep(10);
      await setReply({ path: go, body: "go" });
      const answers = await answered;
      assert.deepEqual(answers, { install: ok(sent.begin.value), begin: ok(sent.begin.value), chunk: ok(300) });
      assert.deepEqual(await program.exited, { code: 0, signal: null }, program.output);
      fs.writeFileSync(marks.release, "");
      await waitFor(() => fs.existsSync(marks.seen) && fs.statSync(marks.seen).size === first.length,
        "the update's copy of its file");
      assert.ok(fs.readFileSync(marks.seen).equals(first), "the update read its own bytes");
      assert.ok(fs.readFileSync(sent.begin.value).equals(second));
    } finally {
      await stopProgram(program);
    }
  });
