// The speech commands through the page API, with no spd-say on the search path at first and the stand-in
// installed while the program runs: tts_available keeps its first answer, tts_speak and tts_stop look again.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { readArgumentLog, setPage, setReply, startProgram, stopProgram, waitForReport } from "./harness.mjs";

const sandbox = process.env.KAVRO_SANDBOX_DIR;
const searchFolder = fs.mkdtempSync(path.join(sandbox, "speech-path-"));
const speechLog = path.join(sandbox, `spd-say-commands-${process.pid}.log`);
let program;

const pageScript = String.raw`
(async () => {
  const calls = {
    available: await call("tts_available", {}),
    speak: await call("tts_speak", { text: "hello" }),
    stop: await call("tts_stop", {}),
    stop_bytes: await call("tts_stop", new Uint8Array([1, 2])),
    available_bytes: await call("tts_available", new Uint8Array([1])),
    speak_bytes: await call("tts_speak", new Uint8Array([1])),
    speak_no_text: await call("tts_speak", { lang: "fa" }),
    speak_null_text: await call("tts_speak", { text: null }),
    speak_text_rate: await call("tts_speak", { text: "hi", rate: "fast" }),
    speak_number_lang: await call("tts_speak", { text: "hi", lang: 5 }),
  };
  await report({ kind: "speech-before", calls });
  // The test puts spd-say on the search path, then lets the page go on.
  while ((await fetch("/speech-go", { cache: "no-store" })).status !== 200) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const later = {
    available: await call("tts_available", {}),
    speak: await call("tts_speak", { text: "-now spoken", lang: "fa-IR", rate: 0.5 }),
    speak_blank: await call("tts_speak", { text: " ".repeat(400) + "cut away" }),
    speak_nul: await call("tts_speak", { text: "said\u0000unsaid" }),
    stop: await call("tts_stop", {}),
  };
  await report({ kind: "speech-after", calls: later });
})();
`;

before(async () => {
  await setPage("/app/speech-check/page", pageScript);
  await setReply({ path: "/speech-go", status: 404, body: "not yet" });
  program = startProgram(["https://app.kavro.ir/app/speech-check/page"], {
    env: { PATH: `${searchFolder}:/usr/bin:/bin`, KAVRO_TEST_SPD_SAY_LOG: speechLog },
  });
});

after(async () => {
  if (program) await stopProgram(program);
});

const invalid = (key, rest) => ({ ok: false, error: `invalid args \`${key}\` for command \`tts_speak\`: ${rest}` });

test("without spd-say: tts_available false, tts_speak no tts backend, tts_stop null; inputs fail first", async () => {
  const seen = await waitForReport((all) => all.find((r) => r.kind === "speech-before"), "before", program);
  const { calls } = seen;
  assert.deepEqual(calls.available, { ok: true, value: false });
  assert.deepEqual(calls.speak, { ok: false, error: "no tts backend" });
  assert.deepEqual(calls.stop, { ok: true, value: null });
  assert.deepEqual(calls.stop_bytes, { ok: true, value: null });
  assert.deepEqual(calls.available_bytes, { ok: true, value: false });
  assert.deepEqual(calls.speak_bytes, invalid("text",
    "command tts_speak expected a value for key text but the IPC call used a bytes payload"));
  assert.deepEqual(calls.speak_no_text, invalid("text", "command tts_speak missing required key text"));
  assert.ok(calls.speak_null_text.error.startsWith("invalid args `text` for command `tts_speak`: "));
  assert.ok(calls.speak_text_rate.error.startsWith("invalid args `rate` for command `tts_speak`: "));
  assert.ok(calls.speak_number_lang.error.startsWith("invalid args `lang` for command `tts_speak`: "));
  assert.deepEqual(readArgumentLog(speechLog), []);
});

test("spd-say installed later: tts_available keeps false, tts_speak and tts_stop find it", async () => {
  await waitForReport((all) => all.find((r) => r.kind === "speech-before"), "before", program);
  fs.copyFileSync(path.join(process.env.KAVRO_FIXTURES_BIN, "spd-say"), path.join(searchFolder, "spd-say"));
  fs.chmodSync(path.join(searchFolder, "spd-say"), 0o755);
  await setReply({ path: "/speech-go", status: 200, body: "go" });
  const { calls } = await waitForReport((all) => all.find((r) => r.kind === "speech-after"), "after", program);
  assert.deepEqual(calls, {
    available: { ok: true, value: false },
    speak: { ok: true, value: null },
    speak_blank: { ok: true, value: null },
    // Refused before anything starts: never "said" alone.
    speak_nul: { ok: false, error: "Invalid argument (os error 22)" },
    stop: { ok: true, value: null },
  });
  // The speaking run is not waited for, so its record may come after the stop's cancel run.
  let runs = [];
  for (let i = 0; i < 50 && runs.length < 4; i++) {
    runs = readArgumentLog(speechLog);
    if (runs.length < 4) await sleep(100);
  }
  assert.deepEqual(runs.sort(), [["-C"], ["-C"], ["-C"], ["-r", "-50", "-l", "fa", "--", "-now spoken"]].sort());
});
