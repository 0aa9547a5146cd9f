// A test page that runs the steps a test hands it, through the real page API, and reports each outcome:
// the catalogue and update tests drive the program's commands with it, as the page bridge would.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";

import { setPage, setReply, startProgram, waitForReport } from "./harness.mjs";

// In the page: call(), report(), sendFile() and the update progress events seen so far.
const driverScript = `
const progressEvents = [];
shell.event.listen("kavro://update-progress", (event) => progressEvents.push(event.payload));
const AsyncFunction = (async () => {}).constructor;

// base64 of bytes, built in slices so that no argument list grows too long.
function toBase64(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

// Fetches a file from the server and hands it to a download slot as the bridge does: one begin, then chunks
// of chunkSize raw bytes as base64 text. Gives every answer.
async function sendFile({ url, filename, total, prefix = "kavro_korvan", chunkSize = 2 * 1024 * 1024 }) {
  const bytes = new Uint8Array(await (await fetch(url, { cache: "no-store" })).arrayBuffer());
  const begin = await call(prefix + "_begin", { filename, total: total === undefined ? bytes.length : total });
  const chunks = [];
  for (let at = 0; begin.ok && at < bytes.length; at += chunkSize) {
    chunks.push(await call(prefix + "_chunk", { data: toBase64(bytes.subarray(at, at + chunkSize)) }));
  }
  return { begin, chunks, size: bytes.length };
}

// Each program run has its own steps: replies set for an earlier run stay with the server.
const run = new URLSearchParams(location.search).get("run");
(async () => {
  await report({ kind: "korvan-driver", run, href: location.href });
  for (let step = 0; ; step++) {
    let body;
    for (;;) {
      const response = await fetch("/__korvan/" + run + "/step/" + step, { cache: "no-store" });
      if (response.status === 200) {
        body = await response.text();
        break;
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    let outcome;
    try {
      outcome = { ok: true, value: await new AsyncFunction("call", "sendFile", "progressEvents", body)(
        call, sendFile, progressEvents) };
    } catch (error) {
      outcome = { ok: false, error: String(error) };
    }
    await report({ kind: "korvan-step", run, step, outcome });
  }
})();
`;

const driverPath = "/app/korvan-driver";

// Starts the program on the driver page (startProgram's options apply) and waits until the page runs.
export async function startDriver(options) {
  await setPage(driverPath, driverScript, { title: "catalogue driver" });
  const run = crypto.randomUUID();
  const program = startProgram([`https://app.kavro.ir${driverPath}?run=${run}`], options);
  const driver = new Driver(program, run);
  await waitForReport((all) => all.find((r) => r.kind === "korvan-driver" && r.run === run), "from the driver", program);
  return driver;
}

// The steps of one program run. A step is the body of an async function of call(cmd, args),
// sendFile({url, filename, total, prefix, chunkSize}) and progressEvents; its value is reported back.
export class Driver {
  constructor(program, run) {
    this.program = program;
    this.runId = run;
    this.next = 0;
  }

  async run(body) {
    const step = this.next++;
    await setReply({ path: `/__korvan/${this.runId}/step/${step}`, content_type: "text/plain", body });
    const report = await waitForReport(
      (all) => all.find((r) => r.kind === "korvan-step" && r.run === this.runId && r.step === step),
      `of step ${step}`, this.program);
    if (!report.outcome.ok) throw new Error(`step ${step} failed in the page: ${report.outcome.error}`);
    return report.outcome.value;
  }

  // One command through the page API: {ok, value} or {ok: false, error}.
  call(cmd, args) {
    return this.run(`return await call(${JSON.stringify(cmd)}, ${JSON.stringify(args)});`);
  }

  // Serves the bytes at a path of their own and has the page send them through a slot.
  async sendFile(bytes, options) {
    const url = `/__korvan/${this.runId}/file/${this.next}`;
    await setReply({ path: url, content_type: "application/octet-stream", body_base64: bytes.toString("base64") });
    return this.run(`return await sendFile(${JSON.stringify({ url, ...options })});`);
  }
}

// A test installer, a small script: records that it ran (its arguments, one line a run, in the file `log`)
// and ends with the code. The random tail makes every copy another file.
export function testInstaller(log, code = 0) {
  return Buffer.from(`#!/bin/sh\necho "ran $*" >> "${log}"\nexit ${code}\n# ${crypto.randomBytes(600).toString("hex")}\n`);
}

// The runs a test installer recorded in `log`.
export function installerRuns(log) {
  return fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").slice(0, -1) : [];
}

// An installer that opens its own file as it starts, as a started program has it, creates `started`, waits
// until `release` exists, then copies what its open file holds to `seen`.
export function holdingInstaller({ started, release, seen }) {
  return Buffer.from(`#!/bin/sh\nexec 3< "$0"\n: > "${started}"\n` +
    `while [ ! -e "${release}" ]; do sleep 0.05; done\ncat <&3 > "${seen}"\nexit 0\n` +
    `# ${crypto.randomBytes(600).toString("hex")}\n`);
}

// Plants entries of other kinds in the slot's folder (made 0777 first), each under the name of a download
// that the page then begins through the slot of `prefix`: a FIFO, a second name and a link of the file
// `precious`, and, where the test may give files away, a file of another user. Each begin must give the name
// a regular file of its own that the chunk fills, and leave `precious` as it was.
export async function beginOverPlantedEntries(page, { folder, prefix, precious }) {
  fs.mkdirSync(folder, { recursive: true });
  fs.chmodSync(folder, 0o777);
  fs.writeFileSync(precious, "precious");
  const planted = {
    "Fifo.exe": (at) => execFileSync("mkfifo", [at]),
    "Linked.exe": (at) => fs.linkSync(precious, at),
    "Pointed.exe": (at) => fs.symlinkSync(precious, at),
  };
  if (process.getuid() === 0) {
    planted["Foreign.exe"] = (at) => {
      fs.writeFileSync(at, "planted");
      fs.chownSync(at, 65534, 65534);
    };
  }
  for (const [name, plant] of Object.entries(planted)) {
    const at = path.join(folder, name);
    plant(at);
    // A FIFO would have held the event loop for good.
    const sent = await page.sendFile(Buffer.from("Man"), { prefix, filename: name });
    assert.deepEqual(sent.begin, { ok: true, value: at }, name);
    assert.deepEqual(sent.chunks.map((chunk) => chunk.ok), [true], name);
    const info = fs.lstatSync(at);
    assert.ok(info.isFile(), name);
    assert.equal(info.nlink, 1, name);
    assert.equal(info.uid, process.getuid(), name);
    assert.equal(fs.readFileSync(at, "latin1"), "Man", name);
  }
  assert.equal(fs.statSync(folder).mode & 0o777, 0o700);
  assert.equal(fs.readFileSync(precious, "latin1"), "precious");
}
