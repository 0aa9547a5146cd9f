// The catalogue install bridge in the real program: on "/app/korvan-desktop" the page posts install requests
// and the bridge downloads the installer from the stand-in server, hands it to the catalogue commands in
// chunks and has the stand-in cmd run it; a cancel during the download and a size that differs end the job.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { readArgumentLog, requests, setPage, setReply, startProgram, stopProgram, waitForReport } from "./harness.mjs";

const work = fs.mkdtempSync(path.join(process.env.KAVRO_SANDBOX_DIR, "bridge-install-"));
const tmp = path.join(work, "tmp");
const folder = path.join(tmp, "kavro-korvan");
const cmdLog = path.join(work, "cmd.log");
const installerLog = path.join(work, "installer.log");
const MiB = 1024 * 1024;

// A few MiB that the stand-in cmd runs with sh: it records its one argument and its own size (as one more
// argument, as a JSON line for readArgumentLog), then ends with 0.
// The random bytes after "exit" are never read as commands.
const installer = Buffer.concat([
  Buffer.from(`printf '{"args":["%s","%s"]}\\n' "$1" "$(wc -c < "$0" | tr -d ' ')" >> "${installerLog}"\nexit 0\n`),
  crypto.randomBytes(3 * MiB + 54321),
]);

// The page posts the requests the test serves it at "/install-step/N", one after another, and reports each
// job's replies once it has ended.
const pageScript = String.raw`
const replies = [];
addEventListener("message", (event) => {
  const data = event.data;
  if (!data || data.kavroKorvanReply !== 1) return;
  replies.push({ origin: event.origin, keys: Object.keys(data), data });
  if (data.op === "hello") report({ kind: "install-hello", keys: Object.keys(data), data });
  if (data.op === "state" && data.state === "downloading" && data.key === "cancel-me") {
    postMessage({ kavroKorvan: 1, op: "cancel", key: "cancel-me" }, location.origin);
  }
  if (data.op === "state" && ["installed", "failed", "cancelled"].includes(data.state)) {
    report({ kind: "install-ended", key: data.key, replies: replies.filter((r) => r.data.key === data.key) });
  }
});
(async () => {
  for (let step = 0; ; step++) {
    let response;
    while ((response = await fetch("/install-step/" + step, { cache: "no-store" })).status !== 200) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    postMessage({ kavroKorvan: 1, ...(await response.json()) }, location.origin);
  }
})();
`;

let program;
let step = 0;

// Posts one request through the page and gives the job's replies when it has ended.
async function install(request) {
  await setReply({ path: `/install-step/${step++}`, content_type: "application/json", body: JSON.stringify(request) });
  const ended = await waitForReport((all) => all.find((r) => r.kind === "install-ended" && r.key === request.key),
    `of the job ${request.key}`, program);
  for (const reply of ended.replies) {
    assert.equal(reply.origin, "https://app.kavro.ir");
    assert.equal(reply.keys[0], "kavroKorvanReply");
  }
  return ended.replies.map((reply) => reply.data);
}

before(async () => {
  await setPage("/app/korvan-desktop", pageScript, { title: "catalogue" });
  await setReply({
    path: "/files/Kavro-Setup.exe",
    content_type: "application/octet-stream",
    body_base64: installer.toString("base64"),
    body_delay_ms: 1200,  // half at once, the rest later: the bridge reports progress in between
  });
  await setReply({ path: "/files/slow.exe", content_type: "application/octet-stream",
    body_base64: installer.toString("base64"), head_delay_ms: 3000 });
  fs.mkdirSync(tmp);
  program = startProgram(["https://app.kavro.ir/app/korvan-desktop"], {
    env: { TMPDIR: tmp, KAVRO_TEST_CMD_LOG: cmdLog },
  });
});

after(async () => {
  if (program) await stopProgram(program);
});

test("the bridge greets the catalogue page once, unasked", async () => {
  const hello = await waitForReport((all) => all.find((r) => r.kind === "install-hello"), "hello", program);
  assert.deepEqual(hello.keys, ["kavroKorvanReply", "op", "ok"]);
  assert.deepEqual(hello.data, { kavroKorvanReply: 1, op: "hello", ok: true });
});

test("a full install of a few MiB ends installed, with the stand-in installer run on the whole file", async () => {
  const replies = await install({ op: "install", key: "app", url: "/files/Kavro-Setup.exe?v=1",
    size: installer.length, kind: "exe" });
  const states = replies.filter((r) => r.op === "state").map((r) => r.state);
  assert.deepEqual(states, ["downloading", "verifying", "installing", "installed"]);
  assert.deepEqual(replies.at(-1), { kavroKorvanReply: 1, op: "state", key: "app", state: "installed", path: "" });

  const progress = replies.filter((r) => r.op === "progress");
  assert.ok(progress.length >= 2, JSON.stringify(progress));
  assert.deepEqual(progress.at(-1), { kavroKorvanReply: 1, op: "progress", key: "app", received: installer.length,
    total: installer.length, rate: 0 });
  for (const between of progress.slice(0, -1)) {
    assert.ok(between.received > installer.length / 2 && between.received <= installer.length, JSON.stringify(between));
    assert.equal(between.total, installer.length);
    assert.ok(between.rate > 0);
  }
  assert.equal(replies.indexOf(progress.at(-1)), replies.findIndex((r) => r.state === "verifying") - 1);

  const file = path.join(folder, "Kavro-Setup.exe");
  assert.deepEqual(readArgumentLog(cmdLog), [["/C", "start", "", "/wait", file, "/S"]]);
  assert.deepEqual(readArgumentLog(installerLog), [["/S", String(installer.length)]]);
  assert.equal(fs.existsSync(file), false, "the installer file is deleted after its run");
  const fetched = requests().filter((r) => r.path === "/files/Kavro-Setup.exe");
  assert.equal(fetched.length, 1);
  assert.equal(fetched[0].query, "v=1");
});

test("a cancel during the download ends the job cancelled, and nothing is installed", async () => {
  const replies = await install({ op: "install", key: "cancel-me", url: "https://app.kavro.ir/files/slow.exe" });
  assert.deepEqual(replies.map((r) => r.state), ["downloading", "cancelled"]);
  assert.equal(typeof replies.at(-1).reason, "string");
  assert.equal(readArgumentLog(cmdLog).length, 1, "no second installer run");
});

test("a size that differs from the catalogue by more than 4096 bytes fails, and the partial file is deleted", async () => {
  const replies = await install({ op: "install", key: "sized", url: "/files/Kavro-Setup.exe",
    size: installer.length + 4097 });
  assert.deepEqual(replies.filter((r) => r.op === "state").map((r) => r.state), ["downloading", "verifying", "failed"]);
  assert.equal(replies.at(-1).reason, "size differs from the catalogue");
  assert.equal(readArgumentLog(cmdLog).length, 1, "no second installer run");
  // kavro_korvan_cancel is not waited for; it deletes the download's file.
  for (let i = 0; i < 50 && fs.existsSync(path.join(folder, "Kavro-Setup.exe")); i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(fs.existsSync(path.join(folder, "Kavro-Setup.exe")), false);
});

test("an address off the platform's domain is refused before any download", async () => {
  const replies = await install({ op: "install", key: "foreign", url: "https://app.kavro.ir:8443/files/Kavro-Setup.exe" });
  assert.deepEqual(replies, [{ kavroKorvanReply: 1, op: "state", key: "foreign", state: "failed",
    reason: "not a Kavro address" }]);
  assert.equal(requests().filter((r) => r.port === 8443 && r.path.startsWith("/files/")).length, 0);
});
