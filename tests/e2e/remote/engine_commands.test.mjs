// The remote-desktop variant drives the engine from its panel page: the engine is found where it is
// installed, started with one switch, through pkexec for the password and through PowerShell's
// Start-Process for the service; its output reaches the page only as the info answer.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { before, test } from "node:test";

import {
  engineStderr,
  freshFolder,
  installEngine,
  logLines,
  newPasswordPrinted,
  password,
  runEnginePage,
  serveEnginePage,
} from "./engine_page.mjs";

const variantStart = "https://app.kavro.ir/app/remote-desktop?standalone=1&sv=1.0.0.9";
const missingPassword =
  "invalid args `password` for command `kavro_rd_set_password`: command kavro_rd_set_password missing required key password";
const bytesPassword =
  "invalid args `password` for command `kavro_rd_set_password`: command kavro_rd_set_password expected a value for key password but the IPC call used a bytes payload";

// PowerShell's single-quoted text: each of its five single-quote characters doubled.
const powershellQuoted = (text) => `'${text.replace(/['\u2018\u2019\u201A\u201B]/g, "$&$&")}'`;

// Logs of the stand-ins for one start, and the environment that names them.
function standInLogs(folder) {
  const logs = {
    engine: path.join(folder, "engine.jsonl"),
    pkexec: path.join(folder, "pkexec.jsonl"),
    powershell: path.join(folder, "powershell.jsonl"),
  };
  const env = {
    KAVRO_TEST_ENGINE_LOG: logs.engine,
    KAVRO_TEST_PKEXEC_LOG: logs.pkexec,
    KAVRO_TEST_POWERSHELL_LOG: logs.powershell,
    ProgramFiles: undefined,
    ProgramW6432: undefined,
  };
  return { logs, env };
}

const rejected = (error) => ({ ok: false, error });
const resolved = (value) => ({ ok: true, value });

before(() => serveEnginePage("/app/remote-desktop"));

test("with the engine under ProgramFiles every command drives it", async () => {
  const folder = freshFolder("engine-in-program-files");
  const programFiles = path.join(folder, "Kavro's \u2018Program\u2019 \u201AFiles\u201B");
  const engine = installEngine(path.join(programFiles, "KavroRemoteDesktop", "KavroRemoteDesktop.exe"));
  const { logs, env } = standInLogs(folder);
  const report = await runEnginePage({ env: { ...env, ProgramFiles: programFiles } });

  assert.equal(report.href, variantStart);
  const info = resolved({ installed: true, service: true, id: "481 516 2342", version: "0-test" });
  assert.deepEqual(report.answers, {
    info,
    new_password: resolved(null),
    set_password: resolved(null),
    short_password: rejected("bad password"),
    quote_password: rejected("bad password"),
    nul_password: rejected("bad password"),  // the engine would have been given "a"
    no_password: rejected(missingPassword),
    number_password: report.answers.number_password,
    bytes_password: rejected(bytesPassword),
    info_bytes: info,
    start: resolved(null),
    together: [info, resolved(null)],
  });
  assert.equal(report.answers.number_password.ok, false);
  assert.ok(report.answers.number_password.error.startsWith(
    "invalid args `password` for command `kavro_rd_set_password`: "), report.answers.number_password.error);

  // One switch each, an empty standard input, the password as one argument through pkexec.
  const ran = logLines(logs.engine);
  assert.ok(ran.every((line) => line.engine === engine && line.stdin === ""), JSON.stringify(ran));
  assert.deepEqual(ran.slice(0, 4).map((line) => line.args),
                   [["--kavro-info"], ["--kavro-new-password"], ["--password", password], ["--kavro-info"]]);
  assert.deepEqual(ran.slice(4).map((line) => line.args[0]).sort(), ["--kavro-info", "--kavro-new-password"]);
  assert.deepEqual(logLines(logs.pkexec), [{ args: [engine, "--password", password] }]);
  assert.deepEqual(logLines(logs.powershell), [{
    args: ["-NoProfile", "-NonInteractive", "-Command",
           `Start-Process -FilePath ${powershellQuoted(engine)} -ArgumentList '--install-service' -Verb RunAs -WindowStyle Hidden`],
  }]);

  // Neither the password, nor what the engine printed for a new one, nor its standard error is passed on.
  for (const secret of [password, newPasswordPrinted, engineStderr]) {
    assert.ok(!report.output.includes(secret), `${secret} in: ${report.output}`);
  }
});

test("without an engine the commands say so and start nothing", async () => {
  const folder = freshFolder("no-engine");
  const programW6432 = path.join(folder, "pf64");
  fs.mkdirSync(path.join(programW6432, "KavroRemoteDesktop", "KavroRemoteDesktop.exe"), { recursive: true });
  fs.mkdirSync(path.join(programW6432, "KavroRemoteDesktop", "kavroremotedesktop.exe"), { recursive: true });
  const { logs, env } = standInLogs(folder);
  const report = await runEnginePage({ env: { ...env, ProgramFiles: path.join(folder, "pf"), ProgramW6432: programW6432 } });

  const missing = rejected("engine not installed");
  const { answers } = report;
  assert.deepEqual(answers.info, resolved({ installed: false }));
  assert.deepEqual([answers.new_password, answers.set_password, answers.start], [missing, missing, missing]);
  assert.deepEqual(answers.short_password, rejected("bad password"));  // the rule comes before the search
  assert.deepEqual(answers.together, [resolved({ installed: false }), missing]);
  for (const log of Object.values(logs)) assert.ok(!fs.existsSync(log), log);
});

test("found under ProgramW6432 after a folder named like the engine; refusals and exit codes are not reported", async () => {
  const folder = freshFolder("engine-in-w6432");
  const programFiles = path.join(folder, "pf");
  fs.mkdirSync(path.join(programFiles, "KavroRemoteDesktop", "KavroRemoteDesktop.exe"), { recursive: true });
  const engine = installEngine(path.join(folder, "pf64", "KavroRemoteDesktop", "kavroremotedesktop.exe"));
  const printed = path.join(folder, "printed");
  fs.writeFileSync(printed, 'engine 2.0 starting\n  {"service": false, "id": "5", "ver": 2}\n');
  const { logs, env } = standInLogs(folder);
  const report = await runEnginePage({
    env: {
      ...env, ProgramFiles: programFiles, ProgramW6432: path.join(folder, "pf64"),
      KAVRO_TEST_ENGINE_OUTPUT: printed, KAVRO_TEST_ENGINE_EXIT: "3",
      KAVRO_TEST_PKEXEC_REFUSE: "1", KAVRO_TEST_POWERSHELL_EXIT: "1",
    },
  });

  const { answers } = report;
  assert.deepEqual(answers.info, resolved({ installed: true, service: false, id: null, ver: 2 }));
  assert.deepEqual([answers.new_password, answers.set_password, answers.start],
                   [resolved(null), resolved(null), resolved(null)]);
  const ran = logLines(logs.engine);
  assert.ok(ran.length > 0 && ran.every((line) => line.engine === engine), JSON.stringify(ran));
  assert.ok(!ran.some((line) => line.args[0] === "--password"), "a refused consent runs no engine");
  assert.deepEqual(logLines(logs.pkexec), [{ args: [engine, "--password", password] }]);
  assert.equal(logLines(logs.powershell).length, 1);
});

test("an engine beside the program wins over Program Files; one that cannot start gives the system's text", async () => {
  const folder = freshFolder("engine-beside-program");
  const program = path.join(folder, "shell", "kavro-time-marvo");
  fs.mkdirSync(path.dirname(program), { recursive: true });
  fs.copyFileSync(process.env.KAVRO_PROGRAM, program);
  fs.chmodSync(program, 0o755);
  const ownEngine = installEngine(path.join(folder, "shell", "engine", "kavroremotedesktop.exe"));
  const programFiles = path.join(folder, "pf");
  installEngine(path.join(programFiles, "KavroRemoteDesktop", "KavroRemoteDesktop.exe"));
  const { logs, env } = standInLogs(folder);
  const report = await runEnginePage({ program, env: { ...env, ProgramFiles: programFiles } });
  assert.equal(report.answers.info.ok, true, JSON.stringify(report.answers.info));
  const ran = logLines(logs.engine);
  assert.ok(ran.length > 0 && ran.every((line) => line.engine === ownEngine), JSON.stringify(ran));

  fs.chmodSync(ownEngine, 0o644);
  const denied = rejected("Permission denied (os error 13)");
  const again = await runEnginePage({ program, env: { ...env, ProgramFiles: programFiles } });
  assert.deepEqual([again.answers.info, again.answers.new_password], [denied, denied]);
  assert.deepEqual([again.answers.set_password, again.answers.start], [resolved(null), resolved(null)]);
  assert.equal(logLines(logs.engine).length, ran.length);  // the Program Files engine was not tried instead
});
