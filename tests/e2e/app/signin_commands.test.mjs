// The sign-in page commands through the real page API: from the own page, from pages that fail the own-page
// test or the permissions, against the stand-in sign-in service and the private Secret Service.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { builtInStart, reports, requests, setReply, startProgram, stopProgram } from "./harness.mjs";
import {
  clearRecord, holdLock, loadOf, loadsOf, release, servePlanPageLate, servePlanPages, setPlan, signinLines, sleep,
  storedRecordText, useSigninFolder,
} from "./signin_pages.mjs";

const own = "https://app.kavro.ir/signin/start";
const cliStart = `${own}?from=cli`;
const folder = useSigninFolder("signin-commands");
let program;

const ok = (value) => ({ ok: true, value });
const err = (error) => ({ ok: false, error });
const acl = (cmd) => err(`Command ${cmd} not allowed by ACL`);
const missing = (key, cmd) =>
  err(`invalid args \`${key}\` for command \`${cmd}\`: command ${cmd} missing required key ${key}`);
const serviceCalls = () => requests().filter((r) => r.path.startsWith("/api/"));

before(async () => {
  await clearRecord();
  await servePlanPages("/signin/start", "/signin/foreign", "/app/time-marvo");
  await setPlan({
    id: "mint",
    calls: [
      ["state_empty", "kavro_signin_state", {}],
      ["missing", "kavro_signin_mint", {}],
      ["bytes", "kavro_signin_mint", "bytes"],
      ["wrong_type", "kavro_signin_mint", { access: 7 }],
      ["blank", "kavro_signin_mint", { access: " \t " }],
      ["mint", "kavro_signin_mint", { access: " page-access" }],
      ["state", "kavro_signin_state", 42],
    ],
    then: `${own}?step=share`,
  });
  program = startProgram([cliStart]);
});

after(async () => {
  if (program) await stopProgram(program);
});

test("mint on the own page writes the record that another program reads", async () => {
  const load = await loadOf("mint", program);
  assert.equal(load.href, cliStart);
  assert.deepEqual(signinLines(program), ["[kavro-signin] start: own sign-in (no-record)"]);
  await setPlan({
    id: "share",
    calls: [
      ["missing", "kavro_signin_share", { access: "x" }],
      ["blank", "kavro_signin_share", { ticket: "\n" }],
      ["share", "kavro_signin_share", { ticket: "tkt-page-0123456789abcdef" }],
      ["state", "kavro_signin_state", {}],
    ],
    then: "https://www.kavro.ir/signin/foreign",
  });
  // The record minted now is checked before the page may share (it waits for its own release).
  await setReply({ path: "/api/sso/ticket", body: JSON.stringify({ ticket: "tkt-minted-0123456789" }) });
  await setReply({
    path: "/api/sso/client-session",
    body: JSON.stringify({ user: { id: "user-1" }, token: "a", refreshToken: "refresh-0123456789-minted" }),
  });
  const done = await release("mint", program);
  assert.deepEqual(done.answers.state_empty, ok({ signed_in: false }));
  assert.deepEqual(done.answers.missing, missing("access", "kavro_signin_mint"));
  assert.deepEqual(done.answers.bytes, err("invalid args `access` for command `kavro_signin_mint`: "
    + "command kavro_signin_mint expected a value for key access but the IPC call used a bytes payload"));
  assert.match(done.answers.wrong_type.error, /^invalid args `access` for command `kavro_signin_mint`: ./);
  assert.deepEqual(done.answers.blank, err("bad-token"));
  assert.deepEqual(done.answers.mint, ok(true));
  assert.deepEqual(done.answers.state, ok({ signed_in: true }));
  const record = JSON.parse(await storedRecordText());
  assert.equal(record.v, 1);
  assert.equal(record.user_id, "user-1");
  assert.equal(record.refresh_token, "refresh-0123456789-minted");
  const calls = serviceCalls();
  assert.deepEqual(calls.map((r) => r.path), ["/api/sso/ticket", "/api/sso/client-session"]);
  assert.equal(calls[0].headers.authorization, "Bearer  page-access");
  assert.equal(calls[1].body, '{"ticket":"tkt-minted-0123456789"}');
  assert.deepEqual(signinLines(program).slice(1),
    ["[kavro-signin] mint: bad-token", "[kavro-signin] mint: shared record written"]);
  assert.ok(!program.output.includes("page-access") && !program.output.includes("tkt-minted"));
  assert.ok(!fs.existsSync(path.join(folder, "device.lock")));
});

let shared;
let callsBefore;

test("share on the own page replaces the record", async () => {
  await loadOf("share", program);
  await setReply({
    path: "/api/sso/client-session",
    body: JSON.stringify({ user: { id: "user-2" }, token: "a", refreshToken: "refresh-abcdefghij-shared" }),
  });
  await setPlan({
    id: "foreign",
    calls: [
      ["state", "kavro_signin_state", {}],
      ["mint", "kavro_signin_mint", { access: "foreign-access" }],
      ["share", "kavro_signin_share", { ticket: "tkt-foreign-0123456789" }],
      ["forget_here", "kavro_signin_forget_here", {}],
      ["missing", "kavro_signin_share", {}],
    ],
    then: "http://app.kavro.ir/signin/foreign?plain=1",
  });
  const done = await release("share", program);
  assert.deepEqual(done.answers.missing, missing("ticket", "kavro_signin_share"));
  assert.deepEqual(done.answers.blank, err("bad-ticket"));
  assert.deepEqual(done.answers.share, ok(true));
  assert.deepEqual(done.answers.state, ok({ signed_in: true }));
  shared = await storedRecordText();
  const record = JSON.parse(shared);
  assert.equal(record.user_id, "user-2");
  assert.equal(record.refresh_token, "refresh-abcdefghij-shared");
  const calls = serviceCalls();
  assert.equal(calls.at(-1).path, "/api/sso/client-session");
  assert.equal(calls.at(-1).body, '{"ticket":"tkt-page-0123456789abcdef"}');
  assert.deepEqual(signinLines(program).slice(3),
    ["[kavro-signin] adopt: bad-ticket", "[kavro-signin] adopt: shared record written"]);
  callsBefore = calls.length;
});

const untouched = (what) => {
  assert.equal(signinLines(program).length, 5, `${what}: no log line`);
  assert.equal(serviceCalls().length, callsBefore, `${what}: no request`);
  assert.ok(!fs.existsSync(path.join(folder, "device.lock")), `${what}: no lock`);
  assert.ok(!fs.existsSync(path.join(folder, "signed-out-at")), `${what}: no marker`);
};

test("another host of the platform: \"no\" before anything is touched; a missing argument fails first",
  async () => {
  await loadOf("foreign", program);
  await setPlan({
    id: "plain",
    calls: ["kavro_signin_state", "kavro_signin_mint", "kavro_signin_forget_here", "kavro_signin_forget"]
      .map((cmd) => [cmd, cmd, { access: "a" }]),
    then: `${own}?step=busy`,
  });
  const done = await release("foreign", program);
  assert.equal(new URL(done.href).host, "www.kavro.ir");
  for (const key of ["state", "mint", "share", "forget_here"]) assert.deepEqual(done.answers[key], err("no"), key);
  assert.deepEqual(done.answers.missing, missing("ticket", "kavro_signin_share"));
  assert.equal(await storedRecordText(), shared);
  untouched("another host");
});

test("plain http on the platform's host is refused before the dispatch", async () => {
  await loadOf("plain", program);
  await setPlan({ id: "busy", calls: [["forget_here", "kavro_signin_forget_here", {}]], then: `${own}?step=forget` });
  const done = await release("plain", program);
  assert.equal(new URL(done.href).protocol, "http:");
  for (const [cmd, answer] of Object.entries(done.answers)) assert.deepEqual(answer, acl(cmd), cmd);
  assert.equal(await storedRecordText(), shared);
  untouched("plain http");
});

test("forget_here while another program holds the lock: busy, the data and the page stay", async () => {
  const load = await loadOf("busy", program);
  const lock = holdLock(folder);
  await setPlan({ id: "forget", calls: [["forget_here", "kavro_signin_forget_here", {}]] });
  const done = await release("busy", program);
  fs.rmSync(lock);
  assert.deepEqual(done.answers.forget_here, err("busy"));
  assert.equal(done.href, load.href);
  assert.match(done.cookie, /probe=busy/);
  assert.equal(await storedRecordText(), shared);
  assert.deepEqual(signinLines(program).slice(5), ["[kavro-signin] forget: busy"]);
  assert.equal(loadsOf(reports(), "busy").length, 1, "the page was not loaded again");
});

test("forget_here signs out, clears the cookies and shows the built-in start address, not the command line's",
  async () => {
    await loadOf("forget", program);
    await setPlan({ id: "after" });
    await servePlanPageLate("/app/time-marvo", 1500);
    const done = await release("forget", program);
    assert.deepEqual(done.answers.forget_here, ok(true));
    const after = await loadOf("after", program);
    await servePlanPages("/app/time-marvo");
    assert.equal(after.href, builtInStart);
    assert.equal(after.cookie, "", "the cookie set before is gone");
    assert.equal(after.panel, cliStart, "the window's script keeps the Start address");
    assert.equal(await storedRecordText(), null);
    const logout = serviceCalls().at(-1);
    assert.equal(logout.path, "/api/auth/logout");
    assert.equal(logout.body, '{"everywhere":true,"refreshToken":"refresh-abcdefghij-shared"}');
    assert.ok(Number(fs.readFileSync(path.join(folder, "signed-out-at"), "utf8")) > 0);
    // Our own sign-out is no news to the watcher: two of its checks later, nothing more has happened.
    await sleep(3200);
    assert.deepEqual(signinLines(program).slice(6),
      ["[kavro-signin] forget: record removed", "[kavro-signin] forget: this app clears its cookies now"]);
    assert.equal(loadsOf(reports(), "after").length, 1);
    assert.ok(!program.output.includes("refresh-abcdefghij-shared"));
  });
