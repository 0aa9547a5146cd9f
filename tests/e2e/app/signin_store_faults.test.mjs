// The program with a Secret Service that does not answer, then with a locked one: the main window still comes
// promptly on the program's own sign-in, the sign-in state answers promptly as signed out, and nothing ever
// asks the user to unlock the store. A sandbox of its own: the locked keyring stays locked.
import assert from "node:assert/strict";
import { test } from "node:test";

import { builtInStart, startProgram, stopProgram } from "./harness.mjs";
import {
  busLog, clearRecord, loadOf, lockSecretService, recordText, release, servePlanPages, setPlan, signinLines,
  stallSecretService, storeRecordText, useSigninFolder,
} from "./signin_pages.mjs";

useSigninFolder("signin-store-faults");
const seconds = (since) => (Date.now() - since) / 1000;

// Starts the program on the built-in start address, lets the first page ask for the sign-in state and a
// second, cheap command, and ends the program. How long the window and the answers took, and the log lines.
async function startAndAsk(id) {
  await setPlan({ id, calls: [["state", "kavro_signin_state", {}], ["other", "kavro_app_ready", {}]] });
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
  // Well within what one unanswered store call used to wait (25 s), let alone the hand-off's 76 s.
  assert.ok(seen.windowAfter < 20, `the window came after ${seen.windowAfter} s`);
  assert.ok(seen.answersAfter < 15, `the answers came after ${seen.answersAfter} s`);
});

test("a locked keyring: no unlock prompt at start or for the state, which reads as signed out", async () => {
  await clearRecord();
  await storeRecordText(recordText("user-7", "refresh-0123456789-stored"));
  await lockSecretService();
  const seen = await startAndAsk("locked");
  assert.equal(seen.load.href, builtInStart);
  assert.deepEqual(seen.lines, ["[kavro-signin] start: own sign-in (no-record)"]);
  assert.deepEqual(seen.answers.state, { ok: true, value: { signed_in: false } });
  assert.equal(busLog().match(/Prompter/g), null, busLog());
});
