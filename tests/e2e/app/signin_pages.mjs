// Scripted pages for the sign-in tests. Every page shown runs the plan the test set last: it reports its load
// (address, the cookie it found, the window globals), sets a cookie, waits until the test releases the plan,
// calls the plan's commands, reports their answers and may go on to another address. So the test sets the
// plan of the next load before it lets the current one go on, and no load ever runs a plan twice.
import { execFile, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";

import { setPage, setReply, testPage, waitForReport } from "./harness.mjs";

const run = promisify(execFile);

const planScript = `
(async () => {
  const plan = await (await fetch("/__signin/plan", { cache: "no-store" })).json();
  const cookie = document.cookie;
  document.cookie = "probe=" + plan.id + "; path=/; max-age=3600; secure; samesite=lax";
  await report({ kind: "load", plan: plan.id, href: location.href, cookie,
                 panel: String(window.__KV_PANEL_URL) });
  if (!plan.calls) return;
  while (!(await fetch("/__signin/go/" + plan.id, { cache: "no-store" })).ok) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const answers = {};
  for (const [key, cmd, args] of plan.calls) {
    answers[key] = await call(cmd, args === "bytes" ? new Uint8Array([1, 2]) : args);
  }
  // A beacon still goes out when a command has just sent the window elsewhere.
  navigator.sendBeacon("/__report", new Blob([JSON.stringify(
    { kind: "done", plan: plan.id, href: location.href, answers, cookie: document.cookie })],
    { type: "application/json" }));
  if (plan.then) location.href = plan.then;
})();
`;

// Serves the plan page at each path (the query does not matter to the server).
export async function servePlanPages(...paths) {
  for (const where of paths) await setPage(where, planScript, { title: "sign-in test" });
}

// Serves the plan page at `where` with its head held back `ms`: a page a command sends the window to then
// commits only after that command's answer has reached the page that made the call, however loaded the
// machine is.
export function servePlanPageLate(where, ms) {
  return setReply({ path: where, content_type: "text/html; charset=utf-8", head_delay_ms: ms,
                    body: testPage("sign-in test", "", planScript) });
}

// The plan the next page load runs: { id, calls: [[key, command, args]...], then }.
export function setPlan(plan) {
  return setReply({ path: "/__signin/plan", content_type: "application/json", body: JSON.stringify(plan) });
}

export const loadOf = (id, program) =>
  waitForReport((all) => all.find((r) => r.kind === "load" && r.plan === id), `load of plan ${id}`, program);

// Lets the page that loaded plan `id` call its commands, and waits for their answers.
export async function release(id, program) {
  await setReply({ path: `/__signin/go/${id}`, body: "go", content_type: "text/plain" });
  return waitForReport((all) => all.find((r) => r.kind === "done" && r.plan === id), `answers of ${id}`, program);
}

export const loadsOf = (all, id) => all.filter((r) => r.kind === "load" && r.plan === id);

// The shared sign-in folder of the programs this test starts.
export function useSigninFolder(name) {
  const folder = path.join(process.env.KAVRO_SANDBOX_DIR, name);
  process.env.KAVRO_SIGNIN_DIR = folder;
  return folder;
}

const entry = ["service", "ir.kavro.desktop.signin", "username", "shared"];

// The shared record as another of the maker's programs reads it: the secret text, or null.
export async function storedRecordText() {
  try {
    const { stdout } = await run("secret-tool", ["lookup", ...entry]);
    return stdout === "" ? null : stdout;
  } catch {
    return null;
  }
}

export async function storeRecordText(text) {
  await new Promise((resolve, reject) => {
    const child = spawn("secret-tool", ["store", "--label=shared.ir.kavro.desktop.signin", ...entry],
      { stdio: ["pipe", "inherit", "inherit"] });
    child.on("exit", (code) => (code === 0 ? resolve() : reject(new Error(`secret-tool store: ${code}`))));
    child.stdin.end(text);
  });
}

export async function clearRecord() {
  await run("secret-tool", ["clear", ...entry]).catch(() => {});
}

export const recordText = (userId, refreshToken, updatedAt = 1) =>
  JSON.stringify({ v: 1, user_id: userId, refresh_token: refreshToken, updated_at: updatedAt });

// A fresh lock of another program in the folder; returns its path.
export function holdLock(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const lock = path.join(folder, "device.lock");
  fs.writeFileSync(lock, "4242");
  return lock;
}

const dbusSend = (...args) => run("dbus-send", ["--session", "--print-reply", ...args]);

// Locks the private Secret Service's login collection through its own Lock method, which asks nobody. It stays
// locked for the rest of the sandbox: unlocking would need a prompt.
export async function lockSecretService() {
  const { stdout } = await dbusSend("--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
    "org.freedesktop.Secret.Service.Lock", "array:objpath:/org/freedesktop/secrets/collection/login");
  if (!stdout.includes("/org/freedesktop/secrets/collection/login")) throw new Error(`not locked: ${stdout}`);
}

// Stops the Secret Service's process: it keeps its bus name and answers nothing. Returns the function that lets
// it go on. The desktop's portal, where one is installed, is started first, as a desktop session has it running
// already: at its own start it asks the keyring's process (a portal backend too) and would wait for it, holding
// up every program that asks the portal meanwhile.
export async function stallSecretService() {
  await dbusSend("--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
    "org.freedesktop.DBus.Peer.Ping").catch(() => {});
  const { stdout } = await dbusSend("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
    "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.freedesktop.secrets");
  const pid = Number(/uint32 (\d+)/.exec(stdout)[1]);
  process.kill(pid, "SIGSTOP");
  return () => process.kill(pid, "SIGCONT");
}

// Records the method calls on the session bus from now on; `stop` ends the recording and gives each call's
// header line ("method call time=… member=…").
export async function monitorBusCalls() {
  const monitor = spawn("dbus-monitor", ["--session"], { stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  monitor.stdout.on("data", (data) => (output += data));
  // It reports its own name's change once it monitors.
  while (output === "") await sleep(20);
  return {
    stop: async () => {
      monitor.kill();
      await new Promise((resolve) => monitor.on("exit", resolve));
      return output.split("\n").filter((line) => line.startsWith("method call "));
    },
  };
}

// What the sandbox's bus daemon logged: among others, each service it started on request.
export const busLog = () => fs.readFileSync(path.join(process.env.KAVRO_SANDBOX_DIR, "dbus.log"), "utf8");

// The sign-in log lines the program wrote so far.
export const signinLines = (program) =>
  program.output.split("\n").filter((line) => line.startsWith("[kavro-signin] "));

export { sleep };
