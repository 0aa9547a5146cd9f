// The catalogue commands through the real page API: chunked downloads into the private folder, cancel,
// silent installs through the cmd and msiexec stand-ins, the installed list from the PowerShell stand-in,
// and launching programs through the explorer.exe stand-in.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import {
  beginOverPlantedEntries, holdingInstaller, installerRuns, startDriver, testInstaller,
} from "./korvan_driver.mjs";
import { readArgumentLog, stopProgram } from "./harness.mjs";

const work = fs.mkdtempSync(path.join(process.env.KAVRO_SANDBOX_DIR, "korvan-"));
const tmp = path.join(work, "tmp");
const folder = path.join(tmp, "kavro-korvan");
const logs = {
  cmd: path.join(work, "cmd.log"),
  msiexec: path.join(work, "msiexec.log"),
  powershell: path.join(work, "powershell.log"),
  explorer: path.join(work, "explorer.log"),
  installer: path.join(work, "installer.log"),
};
const powershellOutput = path.join(work, "powershell.out");

const installer = (code) => testInstaller(logs.installer, code);

let program;
let page;

before(async () => {
  page = await startDriver({
    env: {
      TMPDIR: tmp,
      KAVRO_TEST_CMD_LOG: logs.cmd,
      KAVRO_TEST_MSIEXEC_LOG: logs.msiexec,
      KAVRO_TEST_POWERSHELL_LOG: logs.powershell,
      KAVRO_TEST_POWERSHELL_OUTPUT: powershellOutput,
      KAVRO_TEST_EXPLORER_LOG: logs.explorer,
    },
  });
  program = page.program;
});

after(async () => {
  if (program) await stopProgram(program);
});

const ok = (value) => ({ ok: true, value });
const failed = (error) => ({ ok: false, error });

test("a download of a few MiB in 2 MiB chunks arrives byte for byte in the private folder", async () => {
  const bytes = crypto.randomBytes(5 * 1024 * 1024 + 12345);
  const sent = await page.sendFile(bytes, { filename: "../../Kavro Setup (x64).exe" });
  assert.deepEqual(sent.begin, ok(path.join(folder, "KavroSetupx64.exe")));
  const mib = 1024 * 1024;
  assert.deepEqual(sent.chunks, [ok(2 * mib), ok(4 * mib), ok(bytes.length)]);
  const written = fs.readFileSync(path.join(folder, "KavroSetupx64.exe"));
  assert.ok(written.equals(bytes), "the file holds the bytes sent");
  assert.equal(fs.statSync(folder).mode & 0o777, 0o700);
  assert.deepEqual(await page.call("kavro_korvan_cancel", {}), ok(null));
});

test("begin and chunk refuse bad names, bad totals and bad base64", async () => {
  const cases = [
    [{ filename: "..." }, failed("bad installer name")],
    [{ filename: "notes.exe.txt" }, failed("unsupported installer kind")],
    [{ filename: "\u06A9\u0627\u0648\u0631\u0648.exe" }, failed("unsupported installer kind")],
    [{ filename: "a.exe", total: -1 }, { ok: false }],
    [{ filename: "a.exe", total: 1.5 }, { ok: false }],
    [{}, failed("invalid args `filename` for command `kavro_korvan_begin`: command kavro_korvan_begin missing required key filename")],
  ];
  for (const [args, expected] of cases) {
    const answer = await page.call("kavro_korvan_begin", args);
    if (expected.error) assert.deepEqual(answer, expected, JSON.stringify(args));
    else {
      assert.equal(answer.ok, false, JSON.stringify(args));
      assert.match(answer.error, /^invalid args `total` for command `kavro_korvan_begin`: /);
    }
  }
  assert.deepEqual(await page.call("kavro_korvan_chunk", { data: "TWFu" }), failed("no download in progress"));
  assert.deepEqual(await page.call("kavro_korvan_chunk", { data: "TW-u" }), failed("bad base64"));
  assert.deepEqual(await page.call("kavro_korvan_begin", { filename: "Small.msi", total: null }),
    ok(path.join(folder, "Small.msi")));
  assert.deepEqual(await page.call("kavro_korvan_chunk", { data: "TW_u" }), failed("bad base64"));
  assert.deepEqual(await page.call("kavro_korvan_chunk", { data: "TW\r\nFu" }), ok(3));
  assert.deepEqual(await page.call("kavro_korvan_chunk", { data: "  " }), ok(3));
  assert.deepEqual(await page.call("kavro_korvan_chunk", { data: "TQ==garbage" }), ok(4));
  assert.equal(fs.readFileSync(path.join(folder, "Small.msi"), "latin1"), "ManM");
});

test("cancel deletes the partial file; a cancel with nothing open answers null too", async () => {
  const sent = await page.sendFile(crypto.randomBytes(3000), { filename: "Partial.exe", total: 10000 });
  assert.deepEqual(sent.chunks, [ok(3000)]);
  assert.ok(fs.existsSync(path.join(folder, "Partial.exe")));
  assert.deepEqual(await page.call("kavro_korvan_cancel", {}), ok(null));
  assert.ok(!fs.existsSync(path.join(folder, "Partial.exe")));
  assert.deepEqual(await page.call("kavro_korvan_cancel", {}), ok(null));
  assert.deepEqual(await page.call("kavro_korvan_chunk", { data: "TWFu" }), failed("no download in progress"));
});

test("install runs the installer through cmd, answers its exit code and deletes the file", async () => {
  const cases = [
    // name, code, what cmd is asked to start after "/wait"
    ["Setup.exe", 0, (file) => [file, "/S"]],
    ["Tool.deb", 3, (file) => [file, "/S"]],
    ["App.AppImage", 200, (file) => [file, "/S"]],
    ["PACKAGE.MSI", 5, (file) => ["msiexec", "/i", file, "/qn"]],
  ];
  for (const [name, code, tail] of cases) {
    const before = readArgumentLog(logs.cmd).length;
    const sent = await page.sendFile(installer(code), { filename: name });
    const file = sent.begin.value;
    // The kind argument changes nothing.
    const answer = await page.call("kavro_korvan_install", { kind: name.endsWith(".exe") ? "msi" : null });
    assert.deepEqual(answer, ok({ exit: code }), name);
    assert.deepEqual(readArgumentLog(logs.cmd).slice(before), [["/C", "start", "", "/wait", ...tail(file)]], name);
    assert.ok(!fs.existsSync(file), `${name} is deleted`);
    assert.deepEqual(await page.call("kavro_korvan_install", {}), failed("no download in progress"), name);
  }
  assert.deepEqual(installerRuns(logs.installer), ["ran /S", "ran /S", "ran /S", "ran "]);
  assert.deepEqual(readArgumentLog(logs.msiexec), [["/i", path.join(folder, "PACKAGE.MSI"), "/qn"]]);
});

test("install refuses incomplete downloads, deletes them and empties the slot", async () => {
  const before = readArgumentLog(logs.cmd).length;
  // Announced 1000, sent 999.
  const short = await page.sendFile(installer(0), { filename: "Short.exe", total: 1000 });
  assert.deepEqual(await page.call("kavro_korvan_install", {}), failed("incomplete download"));
  assert.ok(!fs.existsSync(short.begin.value));
  assert.deepEqual(await page.call("kavro_korvan_install", {}), failed("no download in progress"));
  // Nothing received.
  await page.call("kavro_korvan_begin", { filename: "Empty.exe" });
  assert.deepEqual(await page.call("kavro_korvan_install", {}), failed("incomplete download"));
  // Removed from outside after the last chunk.
  const removed = await page.sendFile(installer(0), { filename: "Removed.exe" });
  fs.rmSync(removed.begin.value);
  assert.deepEqual(await page.call("kavro_korvan_install", {}), failed("incomplete download"));
  // A kind that is no text fails decoding before anything happens; the download stays for the next call.
  const kept = await page.sendFile(installer(0), { filename: "Kept.exe" });
  const refused = await page.call("kavro_korvan_install", { kind: 5 });
  assert.equal(refused.ok, false);
  assert.match(refused.error, /^invalid args `kind` for command `kavro_korvan_install`: /);
  assert.ok(fs.existsSync(kept.begin.value));
  assert.deepEqual(readArgumentLog(logs.cmd).length, before, "no installer was started");
  assert.deepEqual(await page.call("kavro_korvan_install", {}), ok({ exit: 0 }));
});

// Polls until the condition holds; generous, and done as soon as it holds.
async function until(condition, what) {
  for (let i = 0; i < 600; i++) {
    if (condition()) return;
    await sleep(50);
  }
  assert.fail(`timed out waiting until ${what}`);
}

test("a begin of the same name while an install runs gives each download a file of its own", async () => {
  const started = path.join(work, "race-started");
  const release = path.join(work, "race-release");
  const seen = path.join(work, "race-seen");
  const first = holdingInstaller({ started, release, seen });
  const sentFirst = await page.sendFile(first, { filename: "setup.exe" });
  const file = sentFirst.begin.value;
  assert.deepEqual(sentFirst.chunks, [ok(first.length)]);
  await page.run(`globalThis.raceInstall = call("kavro_korvan_install", {}); return null;`);
  await until(() => fs.existsSync(started), "installer #1 runs");

  // Another program of the same name, begun and partly sent while #1 runs (its download is out of the slot).
  const second = crypto.randomBytes(3000);
  const sentSecond = await page.sendFile(second.subarray(0, 2000), { filename: "setup.exe", total: 3000 });
  assert.deepEqual(sentSecond.begin, ok(file));
  assert.deepEqual(sentSecond.chunks, [ok(2000)]);
  fs.writeFileSync(release, "");
  assert.deepEqual(await page.run("return await globalThis.raceInstall;"), ok({ exit: 0 }));
  assert.ok(fs.readFileSync(seen).equals(first), "installer #1 read its own bytes");
  assert.ok(fs.readFileSync(file).equals(second.subarray(0, 2000)), "#2's file survives #1's end");
  assert.deepEqual(await page.call("kavro_korvan_chunk", { data: second.subarray(2000).toString("base64") }),
    ok(3000));
  assert.ok(fs.readFileSync(file).equals(second));
  assert.deepEqual(await page.call("kavro_korvan_cancel", {}), ok(null));
  assert.ok(!fs.existsSync(file));
});

test("a lax folder is made private; planted FIFOs, links and files are replaced, never used", async () => {
  await beginOverPlantedEntries(page, { folder, prefix: "kavro_korvan", precious: path.join(work, "precious") });
  assert.deepEqual(await page.call("kavro_korvan_cancel", {}), ok(null));
});

test("a process that holds the folder's lock for good gets a begin refused, not the program stalled", async () => {
  const locked = path.join(work, "locked");
  // flock and its command share the lock: both go with their process group.
  const holder = spawn("flock", [folder, "sh", "-c", `: > "${locked}"; exec sleep 600`],
    { stdio: "ignore", detached: true });
  const ended = new Promise((resolve) => holder.once("exit", resolve));
  try {
    await until(() => fs.existsSync(locked), "the lock is held");
    assert.deepEqual(await page.call("kavro_korvan_begin", { filename: "Held.exe" }),
      failed("Resource temporarily unavailable (os error 11)"));
    assert.ok(!fs.existsSync(path.join(folder, "Held.exe")));
    assert.deepEqual(await page.call("kavro_korvan_cancel", {}), ok(null), "the program answers on");
  } finally {
    process.kill(-holder.pid, "SIGKILL");
  }
  await ended;
  const sent = await page.sendFile(Buffer.from("Man"), { filename: "Held.exe" });
  assert.deepEqual(sent.begin, ok(path.join(folder, "Held.exe")));
  assert.deepEqual(await page.call("kavro_korvan_cancel", {}), ok(null));
});

test("two installs at once never run the same file: the second finds the slot empty", async () => {
  const before = readArgumentLog(logs.cmd).length;
  await page.sendFile(installer(7), { filename: "Twice.exe" });
  const answers = await page.run(`return await Promise.all([
    call("kavro_korvan_install", {}), call("kavro_korvan_install", {})]);`);
  assert.deepEqual(answers.sort((a, b) => Number(b.ok) - Number(a.ok)),
    [ok({ exit: 7 }), failed("no download in progress")]);
  assert.equal(readArgumentLog(logs.cmd).length, before + 1);
});

test("the installed list is what the PowerShell query printed, locations completed from the icons", async () => {
  const entries = [
    { key: "KavroTime", name: "Kavro Time", version: "2.1", location: "", icon: "\"C:\\Program Files\\Kavro\\Time\\time.exe\",0" },
    { key: "{GUID}", name: "\u06A9\u0627\u0648\u0631\u0648", version: "1", location: "D:\\Apps\\K", icon: "" },
    { key: "KAVROBARE", name: "Bare", version: "", location: "", icon: "bare.exe" },
  ];
  const completed = structuredClone(entries);
  completed[0].location = "C:\\Program Files\\Kavro\\Time";
  const cases = [
    ["\uFEFF\uFEFF" + JSON.stringify(entries) + "\r\n", completed],
    [JSON.stringify(entries[1]), [completed[1]]],
    ["[]", []],
    [" \uFEFF[]", []],
    ["Get-ItemProperty : access denied", []],
    ["", []],
  ];
  for (const [output, list] of cases) {
    fs.writeFileSync(powershellOutput, output);
    assert.deepEqual(await page.call("kavro_korvan_installed", {}), ok(list), output);
  }
  const calls = readArgumentLog(logs.powershell);
  assert.equal(calls.length, cases.length);
  const [args] = calls;
  assert.deepEqual(args.slice(0, 5), ["-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"]);
  assert.equal(args.length, 6);
  const query = args[5];
  const places = ["HKLM:\\Software\\Microsoft", "HKLM:\\Software\\WOW6432Node", "HKCU:\\Software\\Microsoft"]
    .map((place) => query.indexOf(place));
  assert.ok(places.every((at, i) => at > 0 && (i === 0 || at > places[i - 1])), query);
  assert.ok(query.includes("-match '\u06A9\u0627\u0648\u0631\u0648|kavro'"), query);
  assert.ok(query.includes("-Compress"), query);
  assert.ok(query.startsWith("[Console]::OutputEncoding=[Text.Encoding]::UTF8"), query);
});

test("launch starts a program file, or a folder's first program, through explorer.exe", async () => {
  const programs = path.join(work, "Programs", "Kavro Time");
  fs.mkdirSync(programs, { recursive: true });
  for (const name of ["app.exe", "Uninstall.exe", "Setup.exe", "notes.txt"]) {
    fs.writeFileSync(path.join(programs, name), "");
  }
  const uninstallers = path.join(work, "Programs", "KAVRO Old");
  fs.mkdirSync(uninstallers, { recursive: true });
  fs.writeFileSync(path.join(uninstallers, "unins000.EXE"), "");
  const empty = path.join(work, "Programs", "kavro-empty");
  fs.mkdirSync(empty, { recursive: true });
  const locked = path.join(work, "Programs", "Kavro Locked");
  fs.mkdirSync(locked, { mode: 0o000 });
  const persian = path.join(work, "Programs", "\u06A9\u0627\u0648\u0631\u0648");
  fs.mkdirSync(persian, { recursive: true });
  fs.writeFileSync(path.join(persian, "\u0628\u0631\u0646\u0627\u0645\u0647.EXE"), "");

  const cases = [
    [programs, ok(null), path.join(programs, "Setup.exe")],
    [`""${programs}"`, ok(null), path.join(programs, "Setup.exe")],
    [path.join(programs, "notes.txt"), ok(null), path.join(programs, "notes.txt")],
    [persian, ok(null), path.join(persian, "\u0628\u0631\u0646\u0627\u0645\u0647.EXE")],
    [uninstallers, failed("no program in this folder")],
    [empty, failed("no program in this folder")],
    [path.join(work, "Programs", "Kavro Missing"), failed("not installed")],
    // The system would stop reading at the NUL and see another path than the one tested for the name.
    [`/usr/bin/env\u0000${programs}`, failed("not installed")],
    // The sandbox's own folder has the maker's name in it; these paths do not. The maker test comes first.
    ["/usr/bin/env", failed("not a Kavro program")],
    // A ".." climbs out of the folder that holds the name: refused before the file system is asked.
    [`${folder}/../../../../../../../../usr/bin/env`, failed("not a Kavro program")],
    [`${programs}/../Kavro Time`, failed("not a Kavro program")],
    [`${path.join(work, "Programs", "Kavro Missing")}/../../../..`, failed("not a Kavro program")],
    ["/opt/Other/app.exe", failed("not a Kavro program")],
    ["", failed("not a Kavro program")],
    ['""', failed("not a Kavro program")],
  ];
  // As root every folder can be listed; the locked folder counts only for another user.
  if (process.getuid() !== 0) cases.push([locked, failed("Permission denied (os error 13)")]);
  const started = [];
  for (const [requested, answer, program] of cases) {
    assert.deepEqual(await page.call("kavro_korvan_launch", { path: requested }), answer, requested);
    if (program) started.push([program]);
  }
  // Nothing waits for explorer.exe: its records come when each has started, in any order.
  for (let i = 0; i < 100 && readArgumentLog(logs.explorer).length < started.length; i++) await sleep(100);
  assert.deepEqual(readArgumentLog(logs.explorer).sort(), started.sort());
  const missing = await page.call("kavro_korvan_launch", {});
  assert.match(missing.error, /^invalid args `path` for command `kavro_korvan_launch`: /);
});
