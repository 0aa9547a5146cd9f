// The page bridge in the real program: the desktop global, speech messages reaching the stand-in spd-say, a
// foreign frame's message ignored, and the scope guard bringing the window back from the launcher page with its
// loop breaker.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { readArgumentLog, reports, setPage, startProgram, stopProgram, waitForReport } from "./harness.mjs";

const panel = "https://app.kavro.ir/app/bridge-check/panel?x=1";
const speechLog = path.join(process.env.KAVRO_SANDBOX_DIR, `spd-say-bridge-${process.pid}.log`);
let program;

// The panel walks through its phases in the window's session storage: the speech checks, then visits of the
// launcher page "/", which the scope guard sends back here.
const panelScript = String.raw`
const phase = sessionStorage.getItem("test.phase");
const globals = () => ({
  desktop: window.__KAVRO_DESKTOP__,
  installed: window.__KAVRO_DESKTOP_BRIDGE_INSTALLED__,
  guard: window.__KV_SCOPE_GUARD__,
  target: typeof window.__kvScopeTarget,
});
function waitForMessage(test) {
  return new Promise((resolve) => addEventListener("message", (event) => { if (test(event)) resolve(event); }));
}
async function speechChecks() {
  const pong = waitForMessage((e) => e.data && e.data.type === "kavro.tts.pong");
  postMessage({ type: "kavro.tts.ping" }, "*");
  const pongEvent = await pong;
  postMessage({ type: "kavro.tts.speak", text: "  -dash first, spoken as text  ", lang: "en_US", rate: 1.5 }, "*");
  // 400 UTF-16 units would end in half of the emoji.
  postMessage({ type: "kavro.tts.speak", text: "a".repeat(399) + "\u{1F600}", rate: 0.5, lang: "" }, "*");
  // Each frame posts its speech message, then says it is done: once both are done, both messages were judged.
  const done = new Set();
  const framesDone = waitForMessage((e) => {
    if (e.data && e.data.type === "frame-done") done.add(e.data.who);
    return done.size === 2;
  });
  for (const src of ["https://evil.example/bridge-frame", "https://a.kavro.ir/bridge-frame"]) {
    const frame = document.createElement("iframe");
    frame.src = src;
    document.body.appendChild(frame);
  }
  await framesDone;
  postMessage({ type: "kavro.tts.speak", text: "last words" }, "*");
  await report({ kind: "bridge-panel", href: location.href, ...globals(), pong: pongEvent.origin,
    pongSource: pongEvent.source === window });
}
(async () => {
  if (phase === null) {
    await speechChecks();
    sessionStorage.setItem("test.phase", "bounce");
    sessionStorage.setItem("test.visits", "0");
  } else {
    const visit = Number(sessionStorage.getItem("test.visits")) + 1;
    sessionStorage.setItem("test.visits", String(visit));
    await report({ kind: "bounced", visit, href: location.href,
      bounce: JSON.parse(sessionStorage.getItem("kavro.scope.bounce")), ...globals() });
  }
  location.href = "/";
})();
`;

const frameScript = String.raw`
const who = location.hostname;
parent.postMessage({ type: "kavro.tts.speak", text: "from " + who }, "*");
parent.postMessage({ type: "frame-done", who }, "*");
`;

// The launcher page reports only when it is still shown a while later, that is when nobody sent it back.
const launcherScript = String.raw`
setTimeout(() => report({ kind: "launcher-stayed", href: location.href,
  bounce: JSON.parse(sessionStorage.getItem("kavro.scope.bounce")) }), 1500);
`;

before(async () => {
  await setPage("/app/bridge-check/panel", panelScript);
  await setPage("/bridge-frame", frameScript);
  await setPage("/", launcherScript, { title: "launcher" });
  program = startProgram([panel], { env: { KAVRO_TEST_SPD_SAY_LOG: speechLog } });
});

after(async () => {
  if (program) await stopProgram(program);
});

test("a page on the platform's host gets the desktop globals; a ping gets a pong from the bridge", async () => {
  const seen = await waitForReport((all) => all.find((r) => r.kind === "bridge-panel"), "from the panel", program);
  assert.equal(seen.href, panel);
  assert.deepEqual([seen.desktop, seen.installed, seen.guard, seen.target], [true, true, true, "function"]);
  assert.equal(seen.pong, "https://app.kavro.ir");
  assert.equal(seen.pongSource, true);
});

test("speak messages reach spd-say with the exact arguments; the foreign frame's is ignored", async () => {
  let runs = [];
  for (let i = 0; i < 100; i++) {
    runs = readArgumentLog(speechLog);
    if (runs.some((args) => args.at(-1) === "last words")) break;
    await sleep(100);
  }
  // Speaking runs are not waited for, so their records may come in any order.
  const speaking = runs.filter((args) => args[0] !== "-C");
  assert.deepEqual(speaking.sort(), [
    ["-r", "-50", "-l", "", "--", "a".repeat(399)],
    ["-r", "0", "-l", "fa", "--", "from a.kavro.ir"],
    ["-r", "0", "-l", "fa", "--", "last words"],
    ["-r", "50", "-l", "en", "--", "-dash first, spoken as text"],
  ].sort());
  assert.equal(runs.filter((args) => args[0] === "-C").length, 4, "each speaking run cancels first");
  assert.ok(runs.every((args) => args.length === 1 || args[0] === "-r"), JSON.stringify(runs));
});

test("the launcher page sends the window back to its panel, and a bounce loop stops after three", async () => {
  const stayed = await waitForReport((all) => all.find((r) => r.kind === "launcher-stayed"),
    "from the launcher page left alone", program);
  const bounced = reports().filter((r) => r.kind === "bounced");
  assert.deepEqual(bounced.map((r) => [r.visit, r.bounce.n]), [[1, 1], [2, 2], [3, 3]]);
  for (const visit of bounced) {
    assert.equal(visit.href, panel, "the start address itself");
    assert.equal(visit.guard, true);
  }
  assert.equal(stayed.href, "https://app.kavro.ir/");
  assert.equal(stayed.bounce.n, 3);
  assert.equal(program.exitCode, null, "the program still runs");
});
