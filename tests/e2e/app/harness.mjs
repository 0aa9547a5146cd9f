// Runs the program inside the test sandbox and reads back what the stand-in platform's test pages reported.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export const builtInStart = "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9";

const program = process.env.KAVRO_PROGRAM;
const fixturesBin = process.env.KAVRO_FIXTURES_BIN;
const sandbox = process.env.KAVRO_SANDBOX_DIR;
const serverState = process.env.KAVRO_SANDBOX_SERVER_STATE;

// The JSON values of a file of JSON lines; none when the file is not there.
export function readJsonLines(file) {
  let text;
  try {
    text = fs.readFileSync(file, "utf8");
  } catch {
    return [];
  }
  return text.split("\n").filter((line) => line !== "").map((line) => JSON.parse(line));
}

export const reports = () => readJsonLines(path.join(serverState, "reports.jsonl"));
export const requests = () => readJsonLines(path.join(serverState, "requests.jsonl"));

let started = 0;

// Starts the program with the arguments; `registry` is the "Installer Language" value as [type, data], `env`
// adds to the environment, `program` starts another program file (a copy of the program, say).
export function startProgram(args, { registry, env = {}, program: programFile = program } = {}) {
  const registryFile = path.join(sandbox, `registry-${process.pid}-${started++}`);
  if (registry) {
    fs.writeFileSync(registryFile,
      `HKCU\\Software\\kavro\\Kavro-time-marvo\tInstaller Language\t${registry[0]}\t${registry[1]}\n`);
  }
  const child = spawn(programFile, args, {
    env: { ...process.env, PATH: `${fixturesBin}:${process.env.PATH}`, KAVRO_TEST_REGISTRY: registryFile, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.output = "";
  child.stdout.on("data", (data) => (child.output += data));
  child.stderr.on("data", (data) => (child.output += data));
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return child;
}

export async function stopProgram(child) {
  if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
  return child.exited;
}

// Waits until `find` returns something for the reports so far (from the `since`-th on); fails with what was
// seen after 60 s, or at once when the program ended.
export async function waitForReport(find, what, child, since = 0) {
  for (let i = 0; i < 600; i++) {
    const found = find(reports().slice(since));
    if (found) return found;
    if (child && child.exitCode !== null) break;
    await sleep(100);
  }
  throw new Error(`no report ${what}; reports: ${JSON.stringify(reports())}; program: ${child ? child.output : ""}`);
}

// A screenshot of the whole display, kept with the test artefacts of the build tree.
export async function screenshot(name) {
  const folder = process.env.KAVRO_E2E_ARTIFACTS;
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, name);
  await new Promise((resolve, reject) => {
    const shot = spawn("import", ["-window", "root", file], { stdio: "inherit" });
    shot.on("exit", (code) => (code === 0 ? resolve() : reject(new Error(`import exited with ${code}`))));
  });
  return file;
}

// Tells the stand-in server how to answer a path from now on (see tests/platform-server/README.md): a GET of
// any path with a reply set serves it, on every port, plain http included. `spec` holds "path" and any of
// "status", "body", "body_base64", "content_type", "headers", "head_delay_ms", "body_delay_ms".
export async function setReply(spec) {
  const request = { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(spec) };
  let response;
  // The server drops an idle kept-alive connection after a few seconds; on a loaded machine the client can
  // pick one up just as it goes. Setting a reply twice is harmless, so such a send is simply made again.
  for (let attempt = 1; ; attempt++) {
    try {
      response = await fetch("https://app.kavro.ir/__test/reply", request);
      break;
    } catch (error) {
      if (attempt === 3 || error?.cause?.code !== "UND_ERR_SOCKET") throw error;
    }
  }
  if (response.status !== 204) throw new Error(`setReply ${spec.path}: ${response.status}`);
}

// Serves `script` inside a small HTML page at `path`; the page has the panel pages' call() and report().
export function setPage(path, script, { title = "test page", body = "" } = {}) {
  return setReply({ path, content_type: "text/html; charset=utf-8", body: testPage(title, body, script) });
}

export function testPage(title, body, script) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head><body>${body}<script>
const shell = window.__KAVRO_SHELL__;
async function call(cmd, args) {
  try { return { ok: true, value: await shell.core.invoke(cmd, args) }; }
  catch (error) { return { ok: false, error: String(error) }; }
}
function report(body) {
  return fetch("/__report", { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });
}
${script}
</script></body></html>`;
}

// The calls a stand-in program of tests/fixtures/bin recorded in its log (one JSON line {"args": [...]} a
// call), each as its array of arguments.
export function readArgumentLog(file) {
  return readJsonLines(file).map((line) => line.args);
}
