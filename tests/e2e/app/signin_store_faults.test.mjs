// The program with a Secret Service that does not answer, then with a locked one: the main window still comes
// promptly on the program's own sign-in, the sign-in state answers promptly as signed out, a change of the
// shared sign-in stuck in the store ends before its lock could be taken over, and nothing ever asks the user to
// unlock the store. A sandbox of its own: the locked keyring stays locked.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { builtInStart, startProgram, stopProgram } from "./harness.mjs";
import {
  busLog, clearRecord, loadOf, lockSecretService, monitorBusCalls, recordText, release, servePlanPages, setPlan,
  signinLines, sleep, stallSecretService, storeRecordText, useSigninFolder,
} from "./signin_pages.mjs";

const folder = useSigninFolder("signin-store-faults");
const seconds = (since) => (Date.now() - since) / 1000;

// Starts the program on the built-in start address, lets the first page ask for the sign-in state, a second,
// cheap command and the further calls, and ends the program. How long the window and the answers took, and the
// log lines.
async function startAndAsk(id, furtherCalls = []) {
  await setPlan({
    id, calls: [["state", "kavro_signin_state", {}], ["other", "kavro_app_ready", {}], ...furtherCalls],
  });
  const started = Date.now();
  const program = startProgram([]);
  try {
    const load = await loadOf(id, program);
    const windowAfter = seconds(started);
    const asked = Date.now();
    const done = await release(id, program);
    return { load, windowAfter, answersAfter: seconds(asked), answers: done.answers, lines: signinLines(program) };
  } finally {
    await stopProgram(program);
  }
}

test("a Secret Service that answers nothing: the window and the state come in good time", async () => {
  await servePlanPages("/app/time-marvo");
  await storeRecordText(recordText("user-7", "refresh-0123456789-stored"));
  const resume = await stallSecretService();
  let seen;
  try {
    seen = await startAndAsk("stalled");
  } finally {
    resume();
  }
  assert.equal(seen.load.href, builtInStart);
  assert.deepEqual(seen.lines, ["[kavro-signin] start: own sign-in (no-vault)"]);
  assert.deepEqual(seen.answers.state, { ok: true, value: { signed_in: false } });
  assert.equal(seen.answers.other.ok, true, JSON.stringify(seen.answers.other));
  // Well within what a single unanswered store call waits otherwise (25 s).
  assert.ok(seen.windowAfter < 20, `the window came after ${seen.windowAfter} s`);
  assert.ok(seen.answersAfter < 8, `the answers came after ${seen.answersAfter} s`);
});

// Follows the device lock file until `until` settles: its successive versions, each with its inode, when it was
// written (by its holder, at its creation) and when it was seen last.
function watchLock(lock, until) {
  const versions = [];
  let pending = true;
  until.finally(() => (pending = false));
  const watched = (async () => {
    while (pending) {
      try {
        const { ino, mtimeMs } = fs.statSync(lock);
        // A successor's file may get the inode just freed, never the same write time.
        const last = versions.at(-1);
        if (last?.ino !== ino || last?.written !== mtimeMs) versions.push({ ino, written: mtimeMs });
        versions.at(-1).lastSeen = Date.now();
      } catch {
        // not there between two holders
      }
      await sleep(20);
    }
    return versions;
  })();
  return { versions, watched };
}

test("a mint stuck in the store write under the lock: no second holder takes the lock over meanwhile",
  async () => {
    await clearRecord();
    await setPlan({ id: "mint", calls: [["mint", "kavro_signin_mint", { access: "page-access" }]] });
    const program = startProgram([]);
    let resume = () => {};
    try {
      await loadOf("mint", program);
      resume = await stallSecretService();
      const answered = release("mint", program);
      const lock = watchLock(path.join(folder, "device.lock"), answered);
      while (lock.versions.length === 0) await sleep(20);
      // Another program signs out over and over while the mint holds the lock, waiting for the lock each time
      // (and taking it over once it looks stale), until the mint has answered.
      let mintAnswered = false;
      answered.finally(() => (mintAnswered = true));
      const outcomes = [];
      const signouts = (async () => {
        while (!mintAnswered) {
          const signout = startProgram(["--kavro-signout"]);
          outcomes.push({ ...(await signout.exited), output: signout.output });
        }
      })();
      const versions = await lock.watched;
      const done = await answered;
      resume();
      await signouts;

      // The mint gave up as an unusable store does, and its lock was gone before it could look stale: nobody
      // held the lock beside it. Every sign-out that ended meanwhile found the lock busy.
      assert.deepEqual(done.answers.mint, { ok: false, error: "no-vault" });
      const held = versions[0].lastSeen - versions[0].written;
      assert.ok(held < 20000, `the mint's lock lived ${held} ms: ${JSON.stringify(versions)}`);
      assert.ok(signinLines(program).includes("[kavro-signin] mint: no-vault"), program.output);
      assert.ok(outcomes.length >= 2, JSON.stringify(outcomes));
      for (const outcome of outcomes.slice(0, -1)) {
        assert.equal(outcome.output, "shared sign-in: sign-out failed (busy)\n", JSON.stringify(outcomes));
      }
    } finally {
      resume();
      await stopProgram(program);
    }
  });

test("a locked keyring: no unlock prompt at start, for the state, or for a write or a delete under the lock",
  async () => {
    await clearRecord();
    await storeRecordText(recordText("user-7", "refresh-0123456789-stored"));
    await lockSecretService();
    const monitor = await monitorBusCalls();
    const seen = await startAndAsk("locked", [
      ["mint", "kavro_signin_mint", { access: "page-access" }],
      ["forget", "kavro_signin_forget", {}],
    ]);
    const calls = await monitor.stop();
    assert.equal(seen.load.href, builtInStart);
    assert.deepEqual(seen.answers.state, { ok: true, value: { signed_in: false } });
    // The write and the delete fail as an unusable store does, the record stays.
    assert.deepEqual(seen.answers.mint, { ok: false, error: "no-vault" });
    assert.deepEqual(seen.answers.forget, { ok: false, error: "no-vault" });
    assert.deepEqual(seen.lines, ["[kavro-signin] start: own sign-in (no-record)", "[kavro-signin] mint: no-vault",
      "[kavro-signin] forget: no-vault"]);
    // Nothing was asked of the service that it may answer with an unlock prompt, and no prompter ran.
    const risky = calls.filter((line) => /member=(CreateItem|Delete|Unlock|Prompt)$/.test(line));
    assert.deepEqual(risky, []);
    assert.equal(busLog().match(/Prompter/g), null, busLog());
  });
