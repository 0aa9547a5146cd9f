// A page that runs the JavaScript a test hands it, one step at a time, through the page API of the shell
// (`shell` is window.__KAVRO_SHELL__), and reports each step's outcome: {ok, value} or {ok: false, error}.
import { setPage, setReply, waitForReport } from "./harness.mjs";

function runnerScript(name) {
  return `
const runner = ${JSON.stringify(name)};
const AsyncFunction = Object.getPrototypeOf(async function () {}).constructor;
const seen = [];
async function drive() {
  await report({ kind: "runner", runner, href: location.href });
  for (let step = 0; ; step++) {
    let order;
    for (;;) {
      const response = await fetch("/__run/" + runner + "/" + step,
        { cache: "no-store" });
      if (response.ok) { order = await response.json(); break; }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    let outcome;
    try {
      outcome = { ok: true, value: await new AsyncFunction("shell", "seen", order.code)(shell, seen) };
    } catch (error) {
      outcome = { ok: false, error: String(error) };
    }
    await report({ kind: "run", runner, step, outcome: outcome === undefined ? null : outcome });
  }
}
drive();`;
}

// Serves a runner page named `name` at `path`.
export function setRunnerPage(path, name, options) {
  return setPage(path, runnerScript(name), options);
}

export function runnerStart(name, child, count = 1) {
  return waitForReport((all) => all.filter((r) => r.kind === "runner" && r.runner === name)[count - 1],
    `${count} from runner ${name}`, child);
}

// Runs code in the runner page named `name`.
export class Runner {
  constructor(name, child) {
    this.name = name;
    this.child = child;
    this.next = 0;
  }

  // Hands `code` to the page without waiting for its outcome: for code that leaves the page.
  async send(code) {
    const step = this.next++;
    await setReply({ path: `/__run/${this.name}/${step}`, content_type: "application/json",
      body: JSON.stringify({ code }) });
  }

  // The outcome of `code`, an async function body that sees `shell` and `seen` (events a listener kept).
  async run(code) {
    const step = this.next++;
    await setReply({ path: `/__run/${this.name}/${step}`, content_type: "application/json",
      body: JSON.stringify({ code }) });
    const found = await waitForReport((all) => all.find((r) => r.kind === "run" && r.runner === this.name &&
      r.step === step), `for step ${step} of ${this.name}: ${code}`, this.child);
    return found.outcome;
  }

  // The value of `code`; fails the test with the page's error when it threw.
  async value(code) {
    const outcome = await this.run(code);
    if (!outcome.ok) throw new Error(`${code}: ${outcome.error}`);
    return outcome.value;
  }
}

// Asks `probe` (async) again until `accept` takes its value, for at most 20 s; gives the last value.
export async function settleAsync(probe, accept, tries = 200) {
  let value;
  for (let i = 0; i < tries; i++) {
    value = await probe();
    if (accept(value)) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return value;
}
