// Inside the test sandbox: a 100 MiB (KAVRO_DOWNLOAD_MIB) catalogue download through the program's install bridge beside the same
// bridge in a bare WebKitGTK window whose two message handlers stand in for the download commands (see
// bench/startup/bare_window.c): one only replies, the other also decodes and writes the file. The three run in
// turn, each started afresh, on the same page and the same file of the stand-in server. Each run measures, in
// the page, the time from the install request to the bridge's "verifying" (every byte fetched, encoded, sent
// and answered), and the resident memory of the UI and web processes before the download and at their peak.
import { execFileSync, spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { reports, setPage, setReply, startProgram, stopProgram, waitForReport } from "../../tests/e2e/app/harness.mjs";
import { memory, median } from "../measuring.mjs";

const rounds = Number(process.env.KAVRO_DOWNLOAD_ROUNDS || 7);
const size = Number(process.env.KAVRO_DOWNLOAD_MIB || 100) * 1024 * 1024;
const pagePath = "/app/korvan-desktop";
const filePath = "/files/Bench-Setup.exe";
const work = fs.mkdtempSync(path.join(process.env.KAVRO_SANDBOX_DIR, "download-bench-"));

// The installer the program runs at the end reads its first line and ends; the rest is random.
const file = Buffer.concat([Buffer.from("exit 0\n"), crypto.randomBytes(size - 7)]);
const fileHash = crypto.createHash("sha256").update(file).digest("hex");

// The bare window's page API: the bridge's two download commands go to its handlers, the install succeeds.
const bareShell = `window.__KAVRO_SHELL__ = { core: { invoke(cmd, args) {
  const handlers = window.webkit.messageHandlers;
  if (cmd === "kavro_korvan_begin") return handlers.bench_begin.postMessage(args.filename);
  if (cmd === "kavro_korvan_chunk") return handlers.bench_chunk.postMessage(args.data);
  if (cmd === "kavro_korvan_install") return Promise.resolve({ exit: 0 });
  return Promise.resolve(null);
} } };
`;
const bareScript = path.join(work, "bare-window.js");
// The bridge as the program injects it (its probe prints it).
fs.writeFileSync(bareScript, bareShell + execFileSync(process.env.KAVRO_BRIDGE_SCRIPT_PROBE, { encoding: "utf8" }));

// The page waits until the run's go reply is set (the memory before the download is read meanwhile), then
// asks the bridge for the install and reports the time to "verifying" when the job has ended.
const pageScript = String.raw`
const run = new URLSearchParams(location.search).get("run");
let asked = 0;
let verified = 0;
addEventListener("message", (event) => {
  const data = event.data;
  if (!data || data.kavroKorvanReply !== 1 || data.key !== run || data.op !== "state") return;
  if (data.state === "verifying") verified = performance.now();
  if (["installed", "failed", "cancelled"].includes(data.state)) {
    report({ kind: "download-bench", run, state: data.state, reason: data.reason, ms: verified - asked });
  }
});
(async () => {
  await report({ kind: "download-bench-ready", run });
  while ((await fetch("/__download-bench/" + run, { cache: "no-store" })).status !== 200) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  asked = performance.now();
  postMessage({ kavroKorvan: 1, op: "install", key: run, url: "${filePath}", size: ${size} }, location.origin);
})();
`;

const variants = [
  { name: "program", start: (url, env) => startProgram([url], { env: { ...env, TMPDIR: work } }) },
  { name: "bare, reply only", start: (url, env) => startBare(url, "reply", env) },
  { name: "bare, decode and write", start: (url, env) => startBare(url, "decode-write", env), checkOutput: true },
];
const bareOutput = path.join(work, "bare-output.exe");

// A fresh home for every start, so that no run finds the engine's caches of an earlier one.
function freshHome() {
  const home = fs.mkdtempSync(path.join(work, "home-"));
  const env = { HOME: home };
  for (const [key, folder] of [["XDG_DATA_HOME", ".local/share"], ["XDG_CACHE_HOME", ".cache"],
    ["XDG_CONFIG_HOME", ".config"]]) {
    env[key] = path.join(home, folder);
  }
  return env;
}

function startBare(url, mode, env) {
  const child = spawn(process.env.KAVRO_BARE_WINDOW, [url, mode, bareScript, bareOutput],
    { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
  child.output = "";
  child.stdout.on("data", (data) => (child.output += data));
  child.stderr.on("data", (data) => (child.output += data));
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return child;
}

async function once(variant) {
  const run = crypto.randomUUID();
  const env = freshHome();
  const child = variant.start(`https://app.kavro.ir${pagePath}?run=${run}`, env);
  try {
    await waitForReport((all) => all.find((r) => r.kind === "download-bench-ready" && r.run === run),
      `from ${variant.name}'s page`, child);
    await sleep(1000);  // the first paint and the page's own start-up work are done
    const before = memory(child.pid);
    const since = reports().length;
    await setReply({ path: `/__download-bench/${run}`, content_type: "text/plain", body: "go" });
    const done = await waitForReport((all) => all.find((r) => r.kind === "download-bench" && r.run === run),
      `of ${variant.name}'s download`, child, since);
    if (done.state !== "installed") throw new Error(`${variant.name}: ${done.state}: ${done.reason}`);
    const after = memory(child.pid);
    if (variant.checkOutput) {
      const written = crypto.createHash("sha256").update(fs.readFileSync(bareOutput)).digest("hex");
      if (written !== fileHash) throw new Error(`${variant.name}: the file written differs from the one served`);
    }
    return { ms: done.ms, before, after };
  } finally {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
    await child.exited;
    fs.rmSync(bareOutput, { force: true });
    fs.rmSync(env.HOME, { recursive: true, force: true });
    await sleep(300);  // let the engine's processes go before the next start
  }
}

const mib = (kib) => (kib / 1024).toFixed(0);

await setPage(pagePath, pageScript, { title: "catalogue download" });
await setReply({ path: filePath, content_type: "application/octet-stream", body_base64: file.toString("base64") });

const results = Object.fromEntries(variants.map((v) => [v.name, []]));
for (let round = 0; round < rounds; round++) {
  // Each round in another order, so that no variant always follows the same one.
  const order = variants.map((_, i) => variants[(i + round) % variants.length]);
  for (const variant of order) {
    const result = await once(variant);
    results[variant.name].push(result);
    console.log(`${variant.name.padEnd(24)} #${round + 1}: ${result.ms.toFixed(0).padStart(6)} ms; ` +
      `UI ${mib(result.before.ui.rss)} -> peak ${mib(result.after.ui.peak)} MiB, ` +
      `web ${mib(result.before.web.rss)} -> peak ${mib(result.after.web.peak)} MiB`);
  }
}

const program = results.program;
console.log(`\n${size / 1024 / 1024} MiB, ${rounds} rounds, medians; memory in MiB: resident before the ` +
  "download -> peak resident");
console.log(`${"".padEnd(24)}${"time".padStart(10)}${"UI process".padStart(18)}${"web process".padStart(18)}`);
for (const { name } of variants) {
  const list = results[name];
  const column = (before, after) => `${mib(median(list.map(before)))} -> ${mib(median(list.map(after)))}`;
  console.log(`${name.padEnd(24)}${`${median(list.map((r) => r.ms)).toFixed(0)} ms`.padStart(10)}` +
    `${column((r) => r.before.ui.rss, (r) => r.after.ui.peak).padStart(18)}` +
    `${column((r) => r.before.web.rss, (r) => r.after.web.peak).padStart(18)}`);
}
for (const { name } of variants.slice(1)) {
  const ratios = program.map((r, i) => r.ms / results[name][i].ms);
  const peakGap = median(program.map((r, i) => r.after.ui.peak - results[name][i].after.ui.peak));
  console.log(`program / ${name}: ${median(ratios).toFixed(2)}x (rounds ${Math.min(...ratios).toFixed(2)}-` +
    `${Math.max(...ratios).toFixed(2)}x); peak UI memory ${peakGap >= 0 ? "+" : ""}${mib(peakGap)} MiB`);
}
fs.rmSync(work, { recursive: true, force: true });
