// A small window without a DOM for the page bridge script: message events, session storage that can throw, a
// fake page API, a fake fetch whose body the test feeds piece by piece, and a clock the test moves.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

export const domain = process.env.KAVRO_PLATFORM_DOMAIN || "kavro.ir";

// The script as the program injects it (the probe prints it); by hand, the source file called with the domain.
function loadScript() {
  const probe = process.env.KAVRO_BRIDGE_SCRIPT_PROBE;
  if (probe) return execFileSync(probe, { encoding: "utf8" });
  const here = path.dirname(fileURLToPath(import.meta.url));
  const source = fs.readFileSync(path.join(here, "../../src/bridge/page_bridge_script.js"), "utf8");
  return `${source}(${JSON.stringify(domain)});\n`;
}

export const bridgeScript = new vm.Script(loadScript(), { filename: "page_bridge_script.js" });

// Lets every pending promise continuation run.
export const settle = () => new Promise((resolve) => setImmediate(resolve));

export class Storage {
  constructor({ throws = false } = {}) {
    this.items = new Map();
    this.throws = throws;
  }
  getItem(key) {
    if (this.throws) throw new Error("SecurityError: storage is disabled");
    return this.items.has(key) ? this.items.get(key) : null;
  }
  setItem(key, value) {
    if (this.throws) throw new Error("QuotaExceededError");
    this.items.set(key, String(value));
  }
}

// A window that only records what is posted to it (another frame, say).
export function otherWindow() {
  const posted = [];
  return { posted, postMessage: (data, targetOrigin) => posted.push({ data, targetOrigin }) };
}

// The page API: answers each call through `answer(cmd, args)` (a value, a promise, or a throw), records calls.
export function fakeShell(answer = () => null) {
  const calls = [];
  const invoke = (cmd, args) => {
    calls.push({ cmd, args });
    return Promise.resolve().then(() => answer(cmd, args));
  };
  return { calls, shell: { core: { invoke } }, internals: { invoke } };
}

// A response body that the test feeds: read() waits until the test pushes a piece, ends it or fails it.
export class FeedBody {
  constructor() {
    this.pieces = [];
    this.waiting = [];
    this.reads = 0;
    this.ended = false;
    this.failure = null;
  }
  push(piece) {
    this.pieces.push(piece);
    this.deliver();
  }
  end() {
    this.ended = true;
    this.deliver();
  }
  fail(error) {
    this.failure = error;
    this.deliver();
  }
  deliver() {
    while (this.waiting.length > 0) {
      if (this.failure) this.waiting.shift().reject(this.failure);
      else if (this.pieces.length > 0) this.waiting.shift().resolve({ done: false, value: this.pieces.shift() });
      else if (this.ended) this.waiting.shift().resolve({ done: true, value: undefined });
      else break;
    }
  }
  // The number of reads that are waiting for a piece.
  get pending() {
    return this.waiting.length;
  }
  getReader() {
    return {
      read: () => {
        this.reads++;
        const read = new Promise((resolve, reject) => this.waiting.push({ resolve, reject }));
        this.deliver();
        return read;
      },
    };
  }
}

// Builds a window at `href` and runs the bridge in it. Options: shell (the page API object or undefined),
// internals, panelUrl, referrer (or referrerThrows), storage, top (another window), fetch, now (ms), origin,
// noAbort (no AbortController), listenerThrows, replaceThrows.
export function openPage(href, options = {}) {
  const address = new URL(href);
  const clock = { now: options.now ?? 1_700_000_000_000 };
  const posted = [];
  const listeners = [];
  const replaced = [];
  const location = {
    href: address.href,
    origin: options.origin ?? address.origin,
    pathname: address.pathname,
    replace(url) {
      if (options.replaceThrows) throw new Error("navigation refused");
      replaced.push(String(url));
    },
  };
  const window = {
    location,
    document: options.referrerThrows
      ? Object.defineProperty({}, "referrer", { get() { throw new Error("no referrer"); } })
      : { referrer: options.referrer ?? "" },
    sessionStorage: options.storage ?? new Storage(),
    __KV_PANEL_URL: options.panelUrl,
    __KAVRO_SHELL__: options.shell,
    __KAVRO_SHELL_INTERNALS__: options.internals,
    fetch: options.fetch ?? (() => Promise.reject(new TypeError("Load failed"))),
    URL,
    AbortController: options.noAbort ? undefined : AbortController,
    btoa,
    console,
    Date: { now: () => clock.now },
    addEventListener(type, listener) {
      if (options.listenerThrows) throw new Error("no events here");
      if (type === "message") listeners.push(listener);
    },
    postMessage(data, targetOrigin) {
      posted.push({ data, targetOrigin });
    },
  };
  window.window = window;
  window.self = window;
  window.top = options.top === undefined ? window : options.top;
  const context = vm.createContext(window);
  // Inside the context, `window` is the context's global object, not the object given to createContext.
  const global = vm.runInContext("globalThis", context);
  const run = () => bridgeScript.runInContext(context);
  run();
  return {
    window,
    global,
    context,
    clock,
    posted,
    replaced,
    listeners,
    run,
    // Delivers a message event to the bridge's listeners, as the browser would, and returns whether any of
    // them threw.
    message(data, { origin = location.origin, source = global } = {}) {
      const event = { data, origin, source };
      let threw = false;
      for (const listener of listeners) {
        try {
          listener(event);
        } catch (error) {
          threw = true;
        }
      }
      return threw;
    },
  };
}
