// Inputs the page API must carry as they are, in the real program: lone surrogates anywhere in the arguments,
// large raw byte payloads, and wrong values far too long to echo whole.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { setPage, startProgram, stopProgram, waitForReport } from "./harness.mjs";

const page = "https://app.kavro.ir/app/inputs-check/page";
let program;

const pageScript = String.raw`
(async () => {
  const surrogates = {
    available_junk: await call("tts_available", { junk: "a\uD800b" }),
    available_junk_key: await call("tts_available", { ["k\uDC00"]: ["\uDBFF", { x: "\uDFFF\uD800" }] }),
    launch_lone: await call("kavro_korvan_launch", { path: "x\uD800" }),
    ctl_lone: await call("kavro_window_ctl", { op: "\uDC00" }),
    ctl_pair: await call("kavro_window_ctl", { op: "\uD83D\uDE00" }),
  };
  await report({ kind: "surrogates", calls: surrogates });

  const big = new Uint8Array(16 << 20);
  for (let i = 0; i < big.length; i += 4099) big[i] = i & 255;
  const bytes = {
    stop_16_mib: await call("tts_stop", big),
    stop_16_mib_buffer: await call("tts_stop", big.buffer),
    stop_view: await call("tts_stop", new Uint8Array(big.buffer, 7, 100)),
    speak_16_mib: await call("tts_speak", big),
    stop_empty: await call("tts_stop", new Uint8Array(0)),
  };
  await report({ kind: "bytes", calls: bytes });

  const long = {
    total_16_mib: await call("kavro_korvan_begin", { filename: "x.exe", total: "7".repeat(16 << 20) }),
    total_256: await call("kavro_korvan_begin", { filename: "x.exe", total: "a".repeat(256) }),
    total_257: await call("kavro_korvan_begin", { filename: "x.exe", total: "\u00e9".repeat(257) }),
  };
  await report({ kind: "long", calls: long });
})();
`;

before(async () => {
  await setPage("/app/inputs-check/page", pageScript);
  program = startProgram([page]);
});

after(async () => {
  if (program) await stopProgram(program);
});

const find = (kind) => (all) => all.find((r) => r.kind === kind);

test("a lone surrogate reaches the command as U+FFFD; unused keys holding one are ignored", async () => {
  const { calls } = await waitForReport(find("surrogates"), "of the surrogate calls", program);
  assert.equal(calls.available_junk.ok, true, JSON.stringify(calls.available_junk));
  assert.equal(typeof calls.available_junk.value, "boolean");
  assert.deepEqual(calls.available_junk_key, calls.available_junk);
  assert.deepEqual(calls.launch_lone, { ok: false, error: "not a Kavro program" });
  assert.deepEqual(calls.ctl_lone, { ok: false, error: "kavro_window_ctl: unknown op" });
  assert.deepEqual(calls.ctl_pair, { ok: false, error: "kavro_window_ctl: unknown op" });
});

test("raw byte payloads of 16 MiB answer as small ones do", async () => {
  const { calls } = await waitForReport(find("bytes"), "of the byte calls", program);
  for (const name of ["stop_16_mib", "stop_16_mib_buffer", "stop_view", "stop_empty"]) {
    assert.deepEqual(calls[name], { ok: true, value: null }, name);
  }
  assert.deepEqual(calls.speak_16_mib, {
    ok: false,
    error: "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text but the IPC call used a bytes payload",
  });
});

test("a wrong value is echoed up to 256 characters, longer ones cut with an ellipsis", async () => {
  const { calls } = await waitForReport(find("long"), "of the long values", program);
  const failure = (echo) => ({
    ok: false,
    error: `invalid args \`total\` for command \`kavro_korvan_begin\`: invalid type: string "${echo}", expected u64`,
  });
  assert.deepEqual(calls.total_16_mib, failure("7".repeat(256) + "…"));
  assert.deepEqual(calls.total_256, failure("a".repeat(256)));
  assert.deepEqual(calls.total_257, failure("\u00e9".repeat(256) + "…"));
});
