// The signed-out-elsewhere watcher: a newer marker written by another process clears this program's cookies
// and shows the Start address again, once; the same or a smaller marker, or none, changes nothing; a forget
// from the page is news to it too.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { reports, startProgram, stopProgram } from "./harness.mjs";
import {
  clearRecord, loadOf, loadsOf, recordText, release, servePlanPages, setPlan, signinLines, sleep,
  storedRecordText, storeRecordText, useSigninFolder,
} from "./signin_pages.mjs";

const run = promisify(execFile);
const cliStart = "https://app.kavro.ir/signin/watched?from=cli";
const folder = useSigninFolder("signin-watcher");
const marker = path.join(folder, "signed-out-at");
const elsewhere =
  "[kavro-signin] signed out elsewhere: clearing this app's cookies and showing the sign-in wall";
let program;

const reactions = () => signinLines(program).filter((line) => line === elsewhere).length;

before(async () => {
  await clearRecord();
  await servePlanPages("/signin/watched");
  // A sign-out from before this start is no news.
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(marker, "1000");
  await setPlan({ id: "first" });
  program = startProgram([cliStart]);
});

after(async () => {
  if (program) await stopProgram(program);
});

test("a sign-out in another process: one reaction, the cookies gone, the Start address shown", async () => {
  await loadOf("first", program);
  await sleep(1700);
  assert.equal(reactions(), 0, "the marker from before the start");
  await setPlan({ id: "second", calls: [["forget", "kavro_signin_forget", {}]] });
  const { stdout } = await run(process.env.KAVRO_PROGRAM, ["--kavro-signout"], { env: process.env });
  assert.equal(stdout, "shared sign-in: signed out (no record)\n");
  const second = await loadOf("second", program);
  assert.equal(second.href, cliStart, "the Start address from the command line, not the built-in one");
  assert.equal(second.cookie, "", "the cookie set before is gone");
  assert.equal(reactions(), 1);
});

test("the same or a smaller marker, or none, changes nothing", async () => {
  const value = fs.readFileSync(marker, "utf8");
  fs.writeFileSync(marker, value);
  await sleep(1700);
  fs.writeFileSync(marker, String(Number(value) - 5));
  await sleep(1700);
  fs.rmSync(marker);
  await sleep(1700);
  fs.writeFileSync(marker, "not a number");
  await sleep(1700);
  assert.equal(reactions(), 1);
  assert.equal(loadsOf(reports(), "second").length, 1);
  assert.equal(program.exitCode, null);
});

test("a forget from the page is a sign-out the watcher reacts to", async () => {
  await storeRecordText(recordText("user-9", "refresh-0123456789-watched"));
  await setPlan({ id: "third" });
  const done = await release("second", program);
  assert.deepEqual(done.answers.forget, { ok: true, value: true });
  const third = await loadOf("third", program);
  assert.equal(third.href, cliStart);
  assert.equal(third.cookie, "");
  assert.equal(await storedRecordText(), null);
  assert.equal(reactions(), 2);
  assert.deepEqual(signinLines(program).filter((line) => line !== elsewhere), [
    "[kavro-signin] start: own sign-in (no-record)",
    "[kavro-signin] forget: record removed",
  ]);
});

test("closing the main window ends the program cleanly, the watcher with it", async () => {
  const closer = path.join(path.dirname(process.env.KAVRO_PROGRAM), "kavro-close-window");
  let closed = false;
  for (const title of ["Time Tracking", "\u067e\u06cc\u06af\u06cc\u0631\u06cc\u0650 \u0632\u0645\u0627\u0646"]) {
    closed = closed || (await run(closer, [title]).then(() => true, () => false));
  }
  assert.ok(closed, "the main window was found by its title");
  const ended = await program.exited;
  assert.deepEqual(ended, { code: 0, signal: null }, program.output);
});
