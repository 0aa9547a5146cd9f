// The time-tracking build has no remote-desktop engine commands: all four answer "not the remote-desktop app"
// after their arguments are decoded, with an engine installed and even when the main window shows the
// remote-desktop panel because the command line asked for it.
import assert from "node:assert/strict";
import path from "node:path";
import { before, test } from "node:test";

import { freshFolder, installEngine, logLines, runEnginePage, serveEnginePage } from "../remote/engine_page.mjs";

const refused = { ok: false, error: "not the remote-desktop app" };

before(async () => {
  await serveEnginePage("/app/time-marvo");
  await serveEnginePage("/app/remote-desktop");
});

for (const [what, args, href] of [
  ["on the built-in panel", [], "https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9"],
  ["on the remote-desktop panel given on the command line", ["https://app.kavro.ir/app/remote-desktop?standalone=1"],
   "https://app.kavro.ir/app/remote-desktop?standalone=1"],
]) {
  test(`every engine command is refused ${what}`, async () => {
    const folder = freshFolder(`refused-${args.length}`);
    const programFiles = path.join(folder, "pf");
    installEngine(path.join(programFiles, "KavroRemoteDesktop", "KavroRemoteDesktop.exe"));
    const engineLog = path.join(folder, "engine.jsonl");
    const pkexecLog = path.join(folder, "pkexec.jsonl");
    const report = await runEnginePage({
      args,
      env: { ProgramFiles: programFiles, KAVRO_TEST_ENGINE_LOG: engineLog, KAVRO_TEST_PKEXEC_LOG: pkexecLog },
    });
    assert.equal(report.href, href);
    const { answers } = report;
    for (const key of ["info", "new_password", "set_password", "short_password", "quote_password", "info_bytes",
                       "start"]) {
      assert.deepEqual(answers[key], refused, key);
    }
    assert.deepEqual(answers.together, [refused, refused]);
    // Decoding the arguments comes first.
    assert.deepEqual(answers.no_password, {
      ok: false,
      error: "invalid args `password` for command `kavro_rd_set_password`: command kavro_rd_set_password missing required key password",
    });
    assert.equal(answers.number_password.ok, false);
    assert.notEqual(answers.number_password.error, refused.error);
    assert.notEqual(answers.bytes_password.error, refused.error);
    assert.deepEqual([logLines(engineLog), logLines(pkexecLog)], [[], []]);
  });
}
