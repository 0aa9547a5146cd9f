// Inside the test sandbox: starts the program and the bare window in turn, each with a fresh home, on the same
// page of the stand-in server, and measures exec -> first page script and the PSS of the process tree.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { builtInStart, reports, setReply } from "../../tests/e2e/app/harness.mjs";

const runs = Number(process.env.KAVRO_STARTUP_RUNS || 10);
const settleMs = 3000;
const variants = [
  { name: "program", command: [process.env.KAVRO_PROGRAM] },
  { name: "bare window", command: [process.env.KAVRO_BARE_WINDOW, builtInStart] },
];

// The page's first script stamps the wall clock, the same clock the start is stamped with here.
const page = `<!doctype html><html><head><meta charset="utf-8"><title>start-up</title><script>
const at = performance.timeOrigin + performance.now();
fetch("/__report", { method: "POST", headers: { "content-type": "application/json" },
  body: JSON.stringify({ kind: "startup", at }) });
</script></head><body>start-up</body></html>`;

function children(pid) {
  let found = [];
  let tasks = [];
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return found;
  }
  for (const task of tasks) {
    let text = "";
    try {
      text = fs.readFileSync(`/proc/${pid}/task/${task}/children`, "utf8");
    } catch {
      continue;
    }
    for (const child of text.split(" ").filter((s) => s !== "")) found.push(Number(child), ...children(child));
  }
  return found;
}

// Proportional set size of the process and all its descendants (UI, web, network processes and the
// sandbox's helpers), in KiB.
function treePss(pid) {
  let total = 0;
  const names = [];
  for (const each of [pid, ...children(pid)]) {
    try {
      const rollup = fs.readFileSync(`/proc/${each}/smaps_rollup`, "utf8");
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]);
      names.push(fs.readFileSync(`/proc/${each}/comm`, "utf8").trim());
    } catch {
      // gone meanwhile
    }
  }
  return { total, names };
}

async function once(variant) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "kavro-startup-home-"));
  const env = { ...process.env, HOME: home };
  for (const key of ["XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"]) delete env[key];
  const before = reports().length;
  const start = performance.timeOrigin + performance.now();
  const child = spawn(variant.command[0], variant.command.slice(1), { env, stdio: ["ignore", "ignore", "pipe"] });
  let output = "";
  child.stderr.on("data", (data) => (output += data));
  let report;
  for (let i = 0; i < 6000 && !report; i++) {
    report = reports().slice(before).find((r) => r.kind === "startup");
    if (!report) await sleep(10);
  }
  if (!report) throw new Error(`${variant.name}: no report from the page; ${output}`);
  await sleep(settleMs);
  const pss = treePss(child.pid);
  child.kill("SIGTERM");
  await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on("exit", resolve)));
  await sleep(300);  // let the engine's processes go before the next start
  fs.rmSync(home, { recursive: true, force: true });
  return { startMs: report.at - start, pssKiB: pss.total, processes: pss.names };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

await setReply({ path: "/app/time-marvo", content_type: "text/html; charset=utf-8", body: page });
const results = Object.fromEntries(variants.map((v) => [v.name, []]));
for (let i = 0; i < runs; i++) {
  for (const variant of i % 2 ? [...variants].reverse() : variants) {
    const result = await once(variant);
    results[variant.name].push(result);
    console.log(`${variant.name} #${i + 1}: ${result.startMs.toFixed(1)} ms to the first script, ` +
      `PSS ${(result.pssKiB / 1024).toFixed(1)} MiB (${result.processes.join(", ")})`);
  }
}
const summary = {};
for (const [name, list] of Object.entries(results)) {
  summary[name] = { startMs: median(list.map((r) => r.startMs)), pssMiB: median(list.map((r) => r.pssKiB)) / 1024 };
}
const program = summary.program;
const bare = summary["bare window"];
console.log(`\nmedian of ${runs} each     exec -> first page script    PSS of the process tree ${settleMs / 1000} s after`);
console.log(`program              ${program.startMs.toFixed(1).padStart(8)} ms                 ${program.pssMiB.toFixed(1).padStart(7)} MiB`);
console.log(`bare WebKitGTK window${bare.startMs.toFixed(1).padStart(8)} ms                 ${bare.pssMiB.toFixed(1).padStart(7)} MiB`);
console.log(`ratio                ${(program.startMs / bare.startMs).toFixed(2).padStart(8)}x                 ${(program.pssMiB / bare.pssMiB).toFixed(2).padStart(7)}x`);
