// The start-time hand-off: a shared record becomes a signed-in first page through the platform's session
// address; every failure opens the Start address and names its code in the log. Also the program with shared
// sign-in switched off.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { builtInStart, reports, requests, setReply, startProgram, stopProgram } from "./harness.mjs";
import {
  clearRecord, holdLock, loadOf, recordText, release, servePlanPageLate, servePlanPages, setPlan, signinLines,
  sleep, storedRecordText, storeRecordText, useSigninFolder,
} from "./signin_pages.mjs";

const folder = useSigninFolder("signin-handoff");
const oldToken = "refresh-0123456789-stored";
const renewed = "refresh-0123456789-renewed";
const serviceCalls = () => requests().filter((r) => r.path.startsWith("/api/"));
const defaults = { status: 200, content_type: "application/json" };

// Starts the program, waits for the first page's load and ends the program again.
async function firstPage(id, args = []) {
  await setPlan({ id });
  const callsBefore = serviceCalls().length;
  const program = startProgram(args);
  const load = await loadOf(id, program);
  await stopProgram(program);
  return { load, lines: signinLines(program), calls: serviceCalls().slice(callsBefore), program };
}

test("a stored record: the first page is the session address with the ticket and the next path", async () => {
  await servePlanPages("/app/time-marvo", "/api/sso/session", "/signin/other");
  await storeRecordText(recordText("user-7", oldToken));
  const { load, lines, calls } = await firstPage("session");
  assert.equal(load.href, "https://app.kavro.ir/api/sso/session?ticket=tkt-0123456789abcdef-default"
    + "&next=%2Fapp%2Ftime-marvo%3Fstandalone%3D1%26sv%3D1.0.0.9");
  assert.equal(load.panel, builtInStart, "the window's script keeps the Start address");
  assert.deepEqual(lines, ["[kavro-signin] start: shared session \u2192 ticket hand-off"]);
  assert.deepEqual(calls.map((r) => r.path), ["/api/auth/refresh", "/api/sso/ticket", "/api/sso/session"]);
  assert.equal(calls[0].body, `{"refreshToken":"${oldToken}"}`);
  assert.equal(calls[1].headers.authorization, "Bearer access-2");
  assert.equal(calls[2].query, "ticket=tkt-0123456789abcdef-default&next=%2Fapp%2Ftime-marvo%3Fstandalone%3D1%26sv%3D1.0.0.9");
  const record = JSON.parse(await storedRecordText());
  assert.equal(record.user_id, "user-7");
  assert.equal(record.refresh_token, renewed);
  assert.ok(!fs.existsSync(path.join(folder, "device.lock")));
});

test("a command-line Start address, as typed, becomes the next path, encoded byte by byte", async () => {
  await setReply({ ...defaults, path: "/api/sso/ticket", body: '{"ticket":"tkt a/b+c~0123456789"}' });
  const { load } = await firstPage("session-cli", ["https://app.kavro.ir/signin/other?q=a b&x=\u00e9#top"]);
  const url = new URL(load.href);
  assert.equal(url.pathname, "/api/sso/session");
  assert.equal(url.search, "?ticket=tkt%20a%2Fb%2Bc~0123456789&next=%2Fsignin%2Fother%3Fq%3Da%20b%26x%3D%C3%A9%23top");
  await setReply({ ...defaults, path: "/api/sso/ticket", body: '{"ticket":"tkt-0123456789abcdef-default"}' });
});

test("failures open the Start address and name their code; only a refusal forgets the record", async () => {
  const cases = [
    { name: "no record", record: null, code: "no-record", calls: [], kept: null },
    { name: "refresh refused", record: oldToken, refresh: { status: 401, body: "{}" }, code: "refused",
      calls: ["/api/auth/refresh"], kept: null },
    { name: "refresh answered 503", record: oldToken, refresh: { status: 503, body: "down" }, code: "offline",
      calls: ["/api/auth/refresh"], kept: oldToken },
    { name: "refresh without refreshToken", record: oldToken, refresh: { status: 200, body: '{"token":"t"}' },
      code: "offline", calls: ["/api/auth/refresh"], kept: oldToken },
    { name: "ticket answered 500", record: oldToken, ticket: { status: 500, body: "" }, code: "offline",
      calls: ["/api/auth/refresh", "/api/sso/ticket"], kept: renewed },
    { name: "ticket refused", record: oldToken, ticket: { status: 403, body: "" }, code: "refused",
      calls: ["/api/auth/refresh", "/api/sso/ticket"], kept: null },
  ];
  for (const [index, c] of cases.entries()) {
    await clearRecord();
    if (c.record) await storeRecordText(recordText("user-7", c.record));
    await setReply({ ...defaults, path: "/api/auth/refresh",
      ...(c.refresh || { body: `{"token":"access-2","refreshToken":"${renewed}"}` }) });
    await setReply({ ...defaults, path: "/api/sso/ticket",
      ...(c.ticket || { body: '{"ticket":"tkt-0123456789abcdef-default"}' }) });
    const { load, lines, calls } = await firstPage(`failure-${index}`);
    assert.equal(load.href, builtInStart, c.name);
    assert.deepEqual(lines, [`[kavro-signin] start: own sign-in (${c.code})`], c.name);
    assert.deepEqual(calls.map((r) => r.path).filter((p) => p !== "/api/sso/session"), c.calls, c.name);
    const stored = await storedRecordText();
    assert.equal(stored && JSON.parse(stored).refresh_token, c.kept, c.name);
    assert.ok(!fs.existsSync(path.join(folder, "device.lock")), c.name);
  }
});

test("a lock held by another program: busy after its wait, the record untouched and the lock left alone",
  async () => {
    await clearRecord();
    await storeRecordText(recordText("user-7", oldToken));
    const lock = holdLock(folder);
    const { load, lines, calls } = await firstPage("busy");
    assert.ok(fs.existsSync(lock), "another program's lock stays");
    fs.rmSync(lock);
    assert.equal(load.href, builtInStart);
    assert.deepEqual(lines, ["[kavro-signin] start: own sign-in (busy)"]);
    assert.deepEqual(calls.filter((r) => r.path !== "/app/time-marvo"), []);
    assert.equal(JSON.parse(await storedRecordText()).refresh_token, oldToken);
  });

test("shared sign-in off: no hand-off, the commands say false, forget_here still clears and shows the page",
  async () => {
    process.env.KAVRO_SHARED_SIGNIN = " 0\t";
    try {
      await setPlan({
        id: "off",
        calls: [
          ["state", "kavro_signin_state", {}],
          ["mint", "kavro_signin_mint", { access: "a" }],
          ["share", "kavro_signin_share", { ticket: "t" }],
          ["forget", "kavro_signin_forget", {}],
          ["forget_here", "kavro_signin_forget_here", {}],
        ],
      });
      const callsBefore = serviceCalls().length;
      const program = startProgram(["https://app.kavro.ir/signin/other?off=1"]);
      await loadOf("off", program);
      await setPlan({ id: "off-after" });
      await servePlanPageLate("/app/time-marvo", 1500);
      const done = await release("off", program);
      const after = await loadOf("off-after", program);
      await servePlanPages("/app/time-marvo");
      assert.deepEqual(done.answers, {
        state: { ok: true, value: { signed_in: false } },
        mint: { ok: true, value: false },
        share: { ok: true, value: false },
        forget: { ok: true, value: false },
        forget_here: { ok: true, value: false },
      });
      assert.equal(after.href, builtInStart);
      assert.equal(after.cookie, "");
      // No watcher either: a newer marker two checks later has changed nothing.
      fs.writeFileSync(path.join(folder, "signed-out-at"), String(Date.now() + 10000));
      await sleep(3200);
      await stopProgram(program);
      assert.deepEqual(signinLines(program),
        ["[kavro-signin] start: off", "[kavro-signin] forget: this app clears its cookies now"]);
      assert.deepEqual(serviceCalls().slice(callsBefore).filter((r) => r.path.startsWith("/api/auth") ||
        r.path.startsWith("/api/sso/")), []);
      assert.equal(JSON.parse(await storedRecordText()).refresh_token, oldToken, "the record stays");
      assert.equal(reports().filter((r) => r.kind === "load" && r.plan === "off-after").length, 1);
    } finally {
      delete process.env.KAVRO_SHARED_SIGNIN;
    }
  });
