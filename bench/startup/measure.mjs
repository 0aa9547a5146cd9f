// Inside the test sandbox: starts the program and the bare window in turn, each with a fresh home, on the same
// page of the stand-in server, and measures exec -> first page script and the PSS and USS of the process tree.
// A first pair warms the caches and is not counted.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { builtInStart, reports, setReply } from "../../tests/e2e/app/harness.mjs";
import { descendants, median } from "../measuring.mjs";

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

// Proportional (PSS) and private (USS: private clean + private dirty) set sizes of the process and all its
// descendants (UI, web, network processes and the sandbox's helpers), and their private dirty pages alone, in
// KiB. A library page counts as private clean only while no process outside the tree maps it, so USS too
// moves with what else runs on the machine (another WebKit program takes some 40 MiB off it); the private
// dirty pages (heaps, stacks, relocated library data) are the tree's own whatever runs beside it.
function treeMemory(pid) {
  const total = { pss: 0, uss: 0, dirty: 0 };
  const names = [];
  const field = (rollup, name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup)[1]);
  for (const each of [pid, ...descendants(pid)]) {
    try {
      const rollup = fs.readFileSync(`/proc/${each}/smaps_rollup`, "utf8");
      total.pss += field(rollup, "Pss");
      total.uss += field(rollup, "Private_Clean") + field(rollup, "Private_Dirty");
      total.dirty += field(rollup, "Private_Dirty");
      names.push(fs.readFileSync(`/proc/${each}/comm`, "utf8").trim());
    } catch {
      // gone meanwhile
    }
  }
  return { ...total, names };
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
  const memory = treeMemory(child.pid);
  child.kill("SIGTERM");
  await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on("exit", resolve)));
  await sleep(300);  // let the engine's processes go before the next start
  fs.rmSync(home, { recursive: true, force: true });
  return { startMs: report.at - start, pssKiB: memory.pss, ussKiB: memory.uss, dirtyKiB: memory.dirty,
    processes: memory.names };
}

const mib = (kib) => (kib / 1024).toFixed(1);

await setReply({ path: "/app/time-marvo", content_type: "text/html; charset=utf-8", body: page });
const results = Object.fromEntries(variants.map((v) => [v.name, []]));
for (let i = -1; i < runs; i++) {
  for (const variant of i % 2 ? [...variants].reverse() : variants) {
    const result = await once(variant);
    const label = i < 0 ? "warm-up, not counted" : `#${i + 1}`;
    if (i >= 0) results[variant.name].push(result);
    console.log(`${variant.name} ${label}: ${result.startMs.toFixed(1)} ms to the first script, ` +
      `PSS ${mib(result.pssKiB)} MiB, USS ${mib(result.ussKiB)} MiB, private dirty ${mib(result.dirtyKiB)} MiB ` +
      `(${result.processes.join(", ")})`);
  }
}
const measures = [
  { key: "startMs", title: "exec -> first page script", unit: "ms", show: (v) => v.toFixed(1) },
  { key: "pssKiB", title: `PSS ${settleMs / 1000} s after`, unit: "MiB", show: mib },
  { key: "ussKiB", title: `USS ${settleMs / 1000} s after`, unit: "MiB", show: mib },
  { key: "dirtyKiB", title: `private dirty ${settleMs / 1000} s after`, unit: "MiB", show: mib },
];
const program = results.program;
const bare = results["bare window"];
console.log(`\nmedians of ${runs} starts each, and the spread of the ${runs} pairs' ratios (program / bare window)`);
console.log(`${"".padEnd(26)}${"program".padStart(12)}${"bare window".padStart(14)}${"ratio".padStart(9)}` +
  `${"pair ratios min-max".padStart(24)}`);
for (const { key, title, unit, show } of measures) {
  const ofProgram = median(program.map((r) => r[key]));
  const ofBare = median(bare.map((r) => r[key]));
  const pairs = program.map((r, i) => r[key] / bare[i][key]);
  console.log(`${title.padEnd(26)}${`${show(ofProgram)} ${unit}`.padStart(12)}${`${show(ofBare)} ${unit}`.padStart(14)}` +
    `${`${(ofProgram / ofBare).toFixed(2)}x`.padStart(9)}` +
    `${`${Math.min(...pairs).toFixed(2)}-${Math.max(...pairs).toFixed(2)}x`.padStart(24)}`);
}
