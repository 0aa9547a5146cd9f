// The sign-out of a page while the sign-in service sends the logout reply's head and then stalls its body: the
// answer does not wait for that body.
import assert from "node:assert/strict";
import { test } from "node:test";

import { requests, setReply, startProgram, stopProgram } from "./harness.mjs";
import {
  clearRecord, loadOf, recordText, release, servePlanPages, setPlan, storeRecordText, storedRecordText,
  useSigninFolder,
} from "./signin_pages.mjs";

useSigninFolder("signin-forget-slow-logout");

test("kavro_signin_forget answers once the logout reply's head is in, with its body stalled 6 s", async () => {
  await clearRecord();
  await servePlanPages("/app/time-marvo");
  await setPlan({ id: "forget", calls: [["forget", "kavro_signin_forget", {}]] });
  await setReply({
    path: "/api/auth/logout", status: 200, content_type: "application/json",
    body: JSON.stringify({ ok: true, note: "the second half of this comes late" }), body_delay_ms: 6000,
  });
  const program = startProgram([]);
  try {
    await loadOf("forget", program);
    // Stored after the start, so the first page is the start page itself.
    await storeRecordText(recordText("user-7", "refresh-0123456789-stored"));
    const asked = Date.now();
    const done = await release("forget", program);
    const took = (Date.now() - asked) / 1000;
    assert.deepEqual(done.answers.forget, { ok: true, value: true });
    assert.ok(took < 4, `the answer came after ${took} s`);
    const logouts = requests().filter((r) => r.path === "/api/auth/logout");
    assert.deepEqual(logouts.map((r) => r.body), ['{"everywhere":true,"refreshToken":"refresh-0123456789-stored"}']);
    assert.equal(await storedRecordText(), null);
  } finally {
    await stopProgram(program);
  }
});
