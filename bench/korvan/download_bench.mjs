// A 100 MiB catalogue download through the real webview and page API, sent as the install bridge sends it
// (2 MiB batches of base64 text), beside the raw decode rate of bench_decode_append. Run in the sandbox:
//   KAVRO_PROGRAM=build/bin/kavro-time-marvo KAVRO_FIXTURES_BIN=tests/fixtures/bin \
//   tests/e2e/sandbox/run --gui --server build/bin/kavro-platform-server -- node bench/korvan/download_bench.mjs
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { stopProgram } from "../../tests/e2e/app/harness.mjs";
import { startDriver } from "../../tests/e2e/app/korvan_driver.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const size = 100 * 1024 * 1024;
const tmp = fs.mkdtempSync(path.join(process.env.KAVRO_SANDBOX_DIR, "bench-"));

const page = await startDriver({ env: { TMPDIR: tmp } });
try {
  const result = await page.run(`
    const bytes = new Uint8Array(${size});
    for (let at = 0; at < bytes.length; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
    const chunk = 2 * 1024 * 1024;
    let encoding = 0;
    const started = performance.now();
    const begun = await call("kavro_korvan_begin", { filename: "Bench.exe", total: bytes.length });
    let last;
    for (let at = 0; at < bytes.length; at += chunk) {
      const before = performance.now();
      const data = toBase64(bytes.subarray(at, at + chunk));
      encoding += performance.now() - before;
      last = await call("kavro_korvan_chunk", { data });
    }
    return { ms: performance.now() - started, encoding, begun, last };`);
  if (!result.begun.ok || !result.last.ok || result.last.value !== size) throw new Error(JSON.stringify(result));
  const written = fs.statSync(path.join(tmp, "kavro-korvan", "Bench.exe")).size;
  const rate = (ms) => (size / 1e6 / (ms / 1000)).toFixed(1);
  console.log(`100 MiB through the page API: ${result.ms.toFixed(0)} ms, ${rate(result.ms)} MB/s end to end ` +
    `(${written} bytes on disk); the page's own base64 encoding took ${result.encoding.toFixed(0)} ms, ` +
    `${rate(result.ms - result.encoding)} MB/s without it`);
} finally {
  await stopProgram(page.program);
}

const decoder = path.join(root, process.env.KAVRO_BUILD_DIR ?? "build", "bench/korvan/bench_decode_append");
if (fs.existsSync(decoder)) {
  const out = path.join(tmp, "decode.json");
  execFileSync(decoder, ["--benchmark_filter=BM_decode", `--benchmark_out=${out}`, "--benchmark_out_format=json"],
    { stdio: "ignore" });
  const report = JSON.parse(fs.readFileSync(out, "utf8"));
  for (const run of report.benchmarks) {
    console.log(`${run.name}: ${(run.bytes_per_second / 1e6).toFixed(0)} MB/s of base64 text`);
  }
}
