// The speech bridge: which messages it takes, what it asks the shell, and what it answers.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { domain, fakeShell, openPage, otherWindow, settle } from "./bridge_harness.mjs";

const page = `https://app.${domain}/app/time-marvo?standalone=1`;
const plain = (value) => JSON.parse(JSON.stringify(value));

// A page whose shell says speech is `available` (or rejects the probe when it is an Error).
function speechPage(available = true, options = {}) {
  const shell = fakeShell((cmd) => {
    if (cmd === "tts_available") {
      if (available instanceof Error) throw available;
      return available;
    }
    return null;
  });
  const opened = openPage(options.href ?? page, { shell: shell.shell, ...options });
  return { ...opened, calls: shell.calls, spoken: () => shell.calls.filter((c) => c.cmd === "tts_speak") };
}

const speak = (fields) => ({ type: "kavro.tts.speak", text: "hello", ...fields });

describe("speech bridge", () => {
  test("sets its globals once: a second run in the same document adds no second listener", async () => {
    const p = speechPage();
    assert.equal(p.window.__KAVRO_DESKTOP__, true);
    assert.equal(p.window.__KAVRO_DESKTOP_BRIDGE_INSTALLED__, true);
    p.run();
    assert.equal(p.listeners.length, 1, "the install bridge is not active on this page");
    p.message(speak());
    await settle();
    assert.equal(p.spoken().length, 1);
  });

  test("takes messages only from its own origin, the platform's hosts and the local hosts", async () => {
    const cases = [
      [`https://app.${domain}`, true],
      [`https://a.${domain}`, true],
      [`https://deep.sub.${domain}:8443`, true],
      [`https://${domain}`, true],
      [`http://www.${domain}`, true],
      ["http://localhost:3000", true],
      ["http://127.0.0.1", true],
      ["https://evil.example", false],
      [`https://app.${domain}.evil.example`, false],
      [`https://evil${domain}`, false],
      ["null", false],
      ["not an origin", false],
      ["", false],
    ];
    for (const [origin, taken] of cases) {
      const p = speechPage();
      p.message(speak({ text: origin }), { origin });
      await settle();
      assert.equal(p.spoken().length, taken ? 1 : 0, origin);
      assert.equal(p.calls.length, taken ? 2 : 0, `${origin}: a refused message does not even probe`);
    }
  });

  test("ignores data that is no speech message, without probing", async () => {
    const p = speechPage();
    for (const data of [null, undefined, "kavro.tts.speak", 5, { type: 5 }, { type: "kavro.ttsspeak" },
      { type: "other.kavro.tts.speak" }, { type: "KAVRO.TTS.SPEAK", text: "x" }, { type: "kavro.tts.pong" },
      { type: "kavro.tts.unknown", text: "x" }]) {
      p.message(data);
    }
    await settle();
    assert.deepEqual(p.calls, []);
  });

  test("speaks the first 400 UTF-16 units (no half of a pair), trimmed, with the message's language or fa-IR", async () => {
    const long = "  " + "ب".repeat(448) + "  ";
    const cases = [
      [speak({ text: "  hello  " }), { text: "hello", lang: "fa-IR", rate: 1 }],
      [speak({ text: long }), { text: "ب".repeat(398), lang: "fa-IR", rate: 1 }],
      [speak({ text: "x".repeat(395) + "     tail" }), { text: "x".repeat(395), lang: "fa-IR", rate: 1 }],
      [speak({ text: "a".repeat(399) + "\u{1F600}" }), { text: "a".repeat(399), lang: "fa-IR", rate: 1 }],
      [speak({ text: "a".repeat(398) + "\u{1F600}b" }), { text: "a".repeat(398) + "\u{1F600}", lang: "fa-IR", rate: 1 }],
      [speak({ lang: "en-US" }), { text: "hello", lang: "en-US", rate: 1 }],
      [speak({ lang: "" }), { text: "hello", lang: "", rate: 1 }],
      [speak({ lang: 7 }), { text: "hello", lang: "fa-IR", rate: 1 }],
    ];
    for (const [message, expected] of cases) {
      const p = speechPage();
      p.message(message);
      await settle();
      assert.deepEqual(plain(p.spoken().map((c) => c.args)), [expected], JSON.stringify(message).slice(0, 60));
    }
  });

  test("a text that is empty, only white space or not text is ignored before any probe", async () => {
    for (const text of ["", "   \n\t ", " ".repeat(400) + "words", undefined, 42, ["a"]]) {
      const p = speechPage();
      p.message({ type: "kavro.tts.speak", text });
      await settle();
      assert.deepEqual(p.calls, [], JSON.stringify(text));
    }
  });

  test("keeps a rate above 0 and at most 2; anything else becomes 1.0", async () => {
    const cases = [[0.5, 0.5], [2, 2], [1e-9, 1e-9], [0, 1], [-1, 1], [2.0001, 1], [3, 1], ["1.5", 1],
      [Number.NaN, 1], [Infinity, 1], [undefined, 1], [null, 1]];
    for (const [rate, expected] of cases) {
      const p = speechPage();
      p.message(speak({ rate }));
      await settle();
      assert.equal(p.spoken()[0].args.rate, expected, String(rate));
    }
  });

  test("probes once per document and speaks only when speech is available", async () => {
    for (const [available, spoken] of [[true, ["one", "three"]], [1, ["one", "three"]], [false, []], [null, []],
      [new Error("refused"), []]]) {
      const p = speechPage(available);
      p.message(speak({ text: "one" }));
      // While the first probe is pending, speech counts as unavailable: this one is left to the page.
      p.message(speak({ text: "two" }));
      await settle();
      p.message(speak({ text: "three" }));
      await settle();
      assert.equal(p.calls.filter((c) => c.cmd === "tts_available").length, 1, String(available));
      assert.deepEqual(p.spoken().map((c) => c.args.text), spoken, String(available));
    }
  });

  test("without a page API, or when calling it throws, nothing is spoken and nothing escapes", async () => {
    const noShell = openPage(page, {});
    assert.equal(noShell.message(speak()), false);
    const throwing = openPage(page, { shell: { core: { invoke() { throw new Error("gone"); } } } });
    assert.equal(throwing.message(speak()), false);
    assert.equal(throwing.message({ type: "kavro.tts.ping" }), false);
    await settle();
    assert.deepEqual(throwing.posted, []);
  });

  test("a rejected speak or stop is dropped", async () => {
    const shell = fakeShell((cmd) => {
      if (cmd === "tts_available") return true;
      throw "no tts backend";
    });
    const p = openPage(page, { shell: shell.shell });
    p.message(speak());
    await settle();
    p.message({ type: "kavro.tts.stop" });
    await settle();
    assert.deepEqual(shell.calls.map((c) => c.cmd), ["tts_available", "tts_speak", "tts_stop"]);
  });

  test("stop calls tts_stop only when speech is already known to be available; it never probes", async () => {
    const before = speechPage();
    before.message({ type: "kavro.tts.stop" });
    await settle();
    assert.deepEqual(before.calls, [], "stop before any probe");

    let answer;
    const pendingShell = fakeShell((cmd) => (cmd === "tts_available" ? new Promise((r) => (answer = r)) : null));
    const pending = openPage(page, { shell: pendingShell.shell });
    pending.message({ type: "kavro.tts.ping" });
    await settle();
    pending.message({ type: "kavro.tts.stop" });
    await settle();
    assert.deepEqual(pendingShell.calls.map((c) => c.cmd), ["tts_available"], "stop while the probe is pending");
    answer(true);
    await settle();
    pending.message({ type: "kavro.tts.stop" });
    await settle();
    assert.deepEqual(pendingShell.calls.map((c) => c.cmd), ["tts_available", "tts_stop"]);

    const unavailable = speechPage(false);
    unavailable.message({ type: "kavro.tts.ping" });
    await settle();
    unavailable.message({ type: "kavro.tts.stop" });
    await settle();
    assert.deepEqual(unavailable.calls.map((c) => c.cmd), ["tts_available"]);
  });

  test("a ping is answered with a pong to its sender and origin, only when speech is available", async () => {
    const frame = otherWindow();
    const p = speechPage();
    p.message({ type: "kavro.tts.ping" }, { origin: `https://a.${domain}`, source: frame });
    await settle();
    assert.deepEqual(plain(frame.posted), [{ data: { type: "kavro.tts.pong" }, targetOrigin: `https://a.${domain}` }]);

    p.message({ type: "kavro.tts.ping" }, { source: null });
    await settle();
    assert.deepEqual(plain(p.posted), [{ data: { type: "kavro.tts.pong" }, targetOrigin: `https://app.${domain}` }],
      "no source: this window");

    const silent = otherWindow();
    const unavailable = speechPage(false);
    unavailable.message({ type: "kavro.tts.ping" }, { source: silent });
    await settle();
    assert.deepEqual(silent.posted, []);
  });

  test("a ping whose origin is the text null is answered with the target origin *", async () => {
    // Only a document whose own origin is opaque trusts an opaque origin.
    const frame = otherWindow();
    const p = speechPage(true, { href: "about:blank", origin: "null" });
    p.message({ type: "kavro.tts.ping" }, { origin: "null", source: frame });
    await settle();
    assert.deepEqual(plain(frame.posted), [{ data: { type: "kavro.tts.pong" }, targetOrigin: "*" }]);
  });

  test("a sender that refuses the pong, or data that throws when read, never reaches the page", async () => {
    const p = speechPage();
    const refusing = { postMessage() { throw new Error("gone"); } };
    assert.equal(p.message({ type: "kavro.tts.ping" }, { source: refusing }), false);
    const hostile = { get type() { throw new Error("no"); } };
    assert.equal(p.message(hostile), false);
    await settle();
  });

  test("a page whose window refuses listeners still gets the other parts", () => {
    const p = openPage(page, { listenerThrows: true });
    assert.equal(p.window.__KAVRO_DESKTOP__, true);
    assert.equal(typeof p.window.__kvScopeTarget, "function");
  });
});
