// Inside the test sandbox: the program on a platform page that makes one large call, each case in a program
// started afresh: raw byte payloads through the page API, and a text without the call key that a foreign frame
// posts to the message handler; the last also in a bare WebKitGTK window (bench/startup) whose handler only
// replies, which is what WebKit itself costs for such a text. Each run measures, in the page, the time from the
// call to its answer, and the peak resident memory of the UI and web processes above what they held before.
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { reports, setPage, setReply, startProgram, waitForReport } from "../../tests/e2e/app/harness.mjs";
import { memory, median } from "../measuring.mjs";

const rounds = Number(process.env.KAVRO_PAGE_CALL_ROUNDS || 3);
const pagePath = "/app/page-call-bench/page";

// Each case's call, run once the go reply is set; it resolves with the call's answer.
const cases = {
  "bytes, 16 MiB": `call("tts_stop", new Uint8Array(16 << 20))`,
  "bytes, 64 MiB": `call("tts_stop", new Uint8Array(64 << 20))`,
  "unkeyed frame, 96 M characters": `framePost(96e6)`,
  "bare window, frame, 96 M": `framePost(96e6)`,
};
const bare = "bare window, frame, 96 M";

const work = fs.mkdtempSync(path.join(process.env.KAVRO_SANDBOX_DIR, "page-call-bench-"));
const emptyScript = path.join(work, "empty.js");
fs.writeFileSync(emptyScript, "");

function startBare(url) {
  const child = spawn(process.env.KAVRO_BARE_WINDOW, [url, "reply", emptyScript, path.join(work, "output")],
    { stdio: ["ignore", "pipe", "pipe"] });
  child.output = "";
  child.stdout.on("data", (data) => (child.output += data));
  child.stderr.on("data", (data) => (child.output += data));
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return child;
}

const pageScript = String.raw`
const run = new URLSearchParams(location.search).get("run");
const which = new URLSearchParams(location.search).get("case");
// A frame of another origin posts a text of that many characters that names a command but carries no key.
function framePost(length) {
  return new Promise((resolve) => {
    addEventListener("message", (event) => resolve(event.data));
    const frame = document.createElement("iframe");
    frame.src = "https://evil.example/page-call-bench/frame?length=" + length;
    document.body.appendChild(frame);
  });
}
const calls = { ${Object.entries(cases).map(([name, text]) => `${JSON.stringify(name)}: () => ${text}`).join(", ")} };
(async () => {
  await report({ kind: "page-call-bench-ready", run });
  while ((await fetch("/__page-call-bench/" + run, { cache: "no-store" })).status !== 200) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const started = performance.now();
  const answer = await calls[which]();
  report({ kind: "page-call-bench", run, answer, ms: performance.now() - started });
})();
`;

const frameScript = String.raw`
const length = Number(new URLSearchParams(location.search).get("length"));
const text = '{"cmd":"tts_stop","pad":"' + "x".repeat(length) + '"}';
const handlers = window.webkit.messageHandlers;
(handlers.kavro || handlers.bench_chunk).postMessage(text).then(
  (reply) => parent.postMessage(JSON.parse(reply), "*"), (error) => parent.postMessage(String(error), "*"));
`;

async function once(name) {
  const run = crypto.randomUUID();
  const url = `https://app.kavro.ir${pagePath}?run=${run}&case=${encodeURIComponent(name)}`;
  const child = name === bare ? startBare(url) : startProgram([url]);
  try {
    await waitForReport((all) => all.find((r) => r.kind === "page-call-bench-ready" && r.run === run),
      `from the page of ${name}`, child);
    await sleep(1000);  // the first paint and the page's own start-up work are done
    const before = memory(child.pid);
    const since = reports().length;
    await setReply({ path: `/__page-call-bench/${run}`, content_type: "text/plain", body: "go" });
    const done = await waitForReport((all) => all.find((r) => r.kind === "page-call-bench" && r.run === run),
      `of ${name}`, child, since);
    const after = memory(child.pid);
    return { ms: done.ms, answer: done.answer, ui: after.ui.peak - before.ui.rss, web: after.web.peak - before.web.rss };
  } finally {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
    await child.exited;
    await sleep(300);  // let the engine's processes go before the next start
  }
}

const mib = (kib) => (kib / 1024).toFixed(0);

await setPage(pagePath, pageScript, { title: "page call bench" });
await setPage("/page-call-bench/frame", frameScript, { title: "frame" });

const results = Object.fromEntries(Object.keys(cases).map((name) => [name, []]));
for (let round = 0; round < rounds; round++) {
  for (const name of Object.keys(cases)) {
    const result = await once(name);
    results[name].push(result);
    console.log(`${name.padEnd(32)} #${round + 1}: ${result.ms.toFixed(0).padStart(6)} ms; peak above before: ` +
      `UI +${mib(result.ui)} MiB, web +${mib(result.web)} MiB; answer ${JSON.stringify(result.answer)}`);
  }
}
console.log(`\n${rounds} rounds, medians; memory in MiB: peak resident above the resident before the call`);
for (const [name, list] of Object.entries(results)) {
  console.log(`${name.padEnd(32)}${`${median(list.map((r) => r.ms)).toFixed(0)} ms`.padStart(10)}` +
    `   UI +${mib(median(list.map((r) => r.ui)))}   web +${mib(median(list.map((r) => r.web)))}`);
}
fs.rmSync(work, { recursive: true, force: true });
