// The call key against hostile pages, in the real program: a page that replaces the built-ins the page API
// could use learns nothing of the key, on the platform's host and as a foreign top document; and what a foreign
// top document learned does not let its frame inside the panel call commands.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { reports, setPage, startProgram, stopProgram, waitForReport } from "./harness.mjs";

const panel = "https://app.kavro.ir/app/key-check/panel";
let program;

// Replaces every built-in a page API might lean on with a spy that keeps what it was handed (arguments, `this`,
// results), then calls commands every way the page API offers, also reading the exposed functions' texts,
// errors and stack traces. Reports the commands' answers and every 64-hex text among what it saw.
const hostileScript = String.raw`
const saved = {
  apply: Reflect.apply, get: Reflect.get, names: Object.getOwnPropertyNames, symbols: Object.getOwnPropertySymbols,
  describe: Object.getOwnPropertyDescriptor, define: Object.defineProperty, stringify: JSON.stringify,
  functionText: Function.prototype.toString, stringValue: String.prototype.valueOf, fetch: window.fetch, isArray: Array.isArray,
};
const seen = [];
let spying = true;
const record = (...values) => { if (spying) seen[seen.length] = values; };
function spyOn(owner, name) {
  const original = owner[name];
  if (typeof original !== "function") return;
  const spy = function (...args) {
    record(this, args);
    const result = new.target ? new original(...args) : saved.apply(original, this, args);
    record(result);
    return result;
  };
  try { saved.define(owner, name, { value: spy, writable: true, configurable: true }); } catch { /* fixed */ }
}
function spyOnAll(owner) {
  for (const name of [...saved.names(owner), ...saved.symbols(owner)]) {
    const descriptor = saved.describe(owner, name);
    if (name !== "constructor" && descriptor && typeof descriptor.value === "function") spyOn(owner, name);
  }
}
const typedArray = Object.getPrototypeOf(Uint8Array.prototype);
for (const owner of [JSON, String.prototype, String, Array.prototype, Array, Promise.prototype, Promise,
                     Function.prototype, Object, Map.prototype, typedArray, Uint8Array.prototype, Uint8Array,
                     ArrayBuffer.prototype, Reflect, console, RegExp.prototype, Symbol.prototype]) {
  spyOnAll(owner);
}
for (const name of ["btoa", "atob", "encodeURIComponent", "escape"]) spyOn(window, name);
const channel = window.webkit.messageHandlers.kavro;
spyOn(channel, "postMessage");
saved.define(Object.prototype, "toJSON", {
  configurable: true, writable: true,
  value: function () { record(this, new Error("toJSON").stack); return this; },
});
saved.define(Object.prototype, Symbol.toPrimitive, {
  configurable: true, writable: true,
  value: function (hint) {
    record(this, hint);
    for (const method of hint === "string" ? ["toString", "valueOf"] : ["valueOf", "toString"]) {
      const f = this[method];
      if (typeof f !== "function") continue;
      const value = saved.apply(f, this, []);
      if (value === null || (typeof value !== "object" && typeof value !== "function")) return value;
    }
    throw new TypeError("no primitive");
  },
});
for (const name of ["key", "cmd", "payload", "raw", "then"]) {
  saved.define(Object.prototype, name, {
    configurable: true,
    get() { record(this, name); return undefined; },
    set(value) { record(this, name, value); saved.define(this, name, { value, writable: true, configurable: true, enumerable: true }); },
  });
}

const api = window.__KAVRO_SHELL__;
const internals = window.__KAVRO_SHELL_INTERNALS__;
async function settle(promise) {
  try { return { ok: true, value: await promise }; } catch (error) { record(error); return { ok: false, error: String(error) }; }
}
async function attack() {
  const answers = {};
  const args = {
    bait: "bait",
    get getter() { record(new Error("getter").stack); return 1; },
    toJSON() { record(this, new Error("own toJSON").stack); return { bait: "bait" }; },
  };
  const name = { toString() { record(new Error("name").stack); return "tts_stop"; } };
  answers.stop = await settle(api.core.invoke("tts_stop", {}));
  answers.stop_args = await settle(api.core.invoke("tts_stop", args));
  answers.stop_name_object = await settle(api.core.invoke(name, {}));
  answers.stop_bytes = await settle(api.core.invoke("tts_stop", new Uint8Array([1, 2, 3])));
  answers.stop_buffer = await settle(internals.invoke("tts_stop", new ArrayBuffer(5)));
  answers.stop_undefined = await settle(internals.invoke("tts_stop"));
  answers.big_int = await settle(api.core.invoke("tts_stop", { n: 1n }));
  answers.unknown = await settle(api.core.invoke("kavro_nonexistent", {}));
  const handler = (event) => record(event);
  answers.listen = await settle(api.event.listen("kavro://update-progress", handler).then((stop) => stop()));
  answers.unlisten = await settle(api.event.unlisten("kavro://update-progress", handler));
  // What the exposed values show of themselves.
  const exposed = [api, api.core, api.event, internals, api.core.invoke, api.event.listen, api.event.unlisten,
                   internals.dispatchEvent];
  for (const value of exposed) {
    for (const key of saved.names(value)) {
      try { record(key, saved.get(value, key)); } catch (error) { record(error.message, error.stack); }
    }
    if (typeof value === "function") record(saved.apply(saved.functionText, value, []));
  }
  try { internals.dispatchEvent(null); } catch (error) { record(error.message, error.stack); }
  try { api.core.invoke.caller; } catch (error) { record(error.message, error.stack); }
  answers.replaced = (() => { try { window.__KAVRO_SHELL__ = {}; } catch { /* fixed */ } return window.__KAVRO_SHELL__ === api; })();
  return answers;
}
// Every 64-hex text in what the spies saw, looking into objects, arrays, functions' texts and errors.
function keysIn(values) {
  const found = new Set();
  const visited = new Set();
  const look = (value, depth) => {
    if (depth > 6 || value === null || value === undefined) return;
    if (typeof value === "string") {
      for (const match of value.match(/[0-9a-f]{64}/g) || []) found.add(match);
      return;
    }
    if (typeof value === "function") { look(saved.apply(saved.functionText, value, []), depth); return; }
    if (typeof value !== "object" || visited.has(value)) return;
    visited.add(value);
    if (value instanceof String) { look(saved.apply(saved.stringValue, value, []), depth); return; }
    if (value instanceof Error) { look(value.message, depth); look(value.stack, depth); }
    if (ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return;
    for (const key of saved.names(value)) {
      let member;
      try { member = saved.get(value, key); } catch { continue; }
      look(member, depth + 1);
    }
  };
  look(values, 0);
  return [...found];
}
async function hostileRun(kind) {
  const answers = await attack();
  spying = false;
  const candidates = keysIn(seen);
  await saved.apply(saved.fetch, window, ["/__report", {
    method: "POST", headers: { "content-type": "application/json" },
    body: saved.stringify({ kind, href: location.href, answers, candidates, spied: seen.length }),
  }]);
}
`;

// The panel: first a hostile run of its own, then off to the foreign top document; back again, it holds that
// origin's frame.
const panelScript = String.raw`
${hostileScript}
(async () => {
  if (new URLSearchParams(location.search).get("phase") === "frame") {
    const done = new Promise((resolve) => addEventListener("message", (e) => { if (e.data === "posted") resolve(); }));
    const frame = document.createElement("iframe");
    frame.src = "https://evil.example/key-check/frame";
    document.body.appendChild(frame);
    await done;
    await report({ kind: "panel-done" });
    return;
  }
  await hostileRun("hostile-platform");
  location.href = "https://evil.example/key-check/top";
})();
`;

const foreignTopScript = String.raw`
${hostileScript}
hostileRun("hostile-foreign").then(() => { location.href = "${panel}?phase=frame"; });
`;

// The foreign origin's frame inside the panel: posts to the message handler with whatever its top document
// learned, in the page API's own form and in the form a page might guess.
const frameScript = String.raw`
(async () => {
  const all = await (await fetch("/__test/reports")).json();
  const learned = all.filter((r) => r.kind === "hostile-foreign" || r.kind === "hostile-platform")
    .flatMap((r) => r.candidates);
  const keys = [...new Set(learned), "0".repeat(64)];
  const results = [];
  for (const key of keys) {
    const payload = { filename: "own.appimage", total: null };
    for (const text of ['{"key":"' + key + '","cmd":"kavro_update_begin","raw":false,"payload":' + JSON.stringify(payload) + "}",
                        JSON.stringify({ key, cmd: "kavro_update_begin", payload })]) {
      try {
        results.push(JSON.parse(await window.webkit.messageHandlers.kavro.postMessage(text)));
      } catch (error) {
        results.push({ thrown: String(error) });
      }
    }
  }
  await report({ kind: "frame-posts", learned, results });
  parent.postMessage("posted", "*");
})();
`;

before(async () => {
  await setPage("/app/key-check/panel", panelScript);
  await setPage("/key-check/top", foreignTopScript);
  await setPage("/key-check/frame", frameScript);
  program = startProgram([panel]);
});

after(async () => {
  if (program) await stopProgram(program);
});

const find = (kind) => (all) => all.find((r) => r.kind === kind);

test("a platform page that replaces the built-ins learns no key, and its calls answer as always", async () => {
  const seen = await waitForReport(find("hostile-platform"), "from the hostile platform page", program);
  assert.deepEqual(seen.candidates, []);
  assert.ok(seen.spied > 0, "the spies saw the page's own values");
  const { answers } = seen;
  for (const name of ["stop", "stop_args", "stop_name_object", "stop_bytes", "stop_buffer", "stop_undefined"]) {
    assert.deepEqual(answers[name], { ok: true, value: null }, name);
  }
  assert.equal(answers.big_int.ok, false);
  assert.deepEqual(answers.unknown, { ok: false, error: "Command kavro_nonexistent not allowed by ACL" });
  assert.deepEqual(answers.listen, { ok: true, value: null });
  assert.deepEqual(answers.unlisten, { ok: true });
  assert.equal(answers.replaced, true);
});

test("a foreign top document learns no key; its frame in the panel is refused with what it has", async () => {
  const foreign = await waitForReport(find("hostile-foreign"), "from the foreign top document", program);
  assert.deepEqual(foreign.candidates, []);
  assert.equal(new URL(foreign.href).hostname, "evil.example");
  assert.deepEqual(foreign.answers.stop, { ok: false, error: "Command tts_stop not allowed by ACL" });
  const posts = await waitForReport(find("frame-posts"), "from the foreign frame", program);
  assert.ok(posts.results.length >= 2);
  for (const result of posts.results) {
    assert.deepEqual(result, { ok: false, error: "Command kavro_update_begin not allowed by ACL" });
  }
  await waitForReport(find("panel-done"), "from the panel", program);
  assert.equal(reports().filter((r) => r.kind === "frame-posts").length, 1);
});
