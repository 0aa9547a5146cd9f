// Links of schemes the webview does not show: the main window asks in a dialog that names the address; yes
// hands the address to the desktop's handler of its scheme (a stand-in desktop entry that runs the xdg-open
// stand-in), no or a scheme without a handler does nothing, and the page stays. Addresses the webview keeps
// to itself (file:, data:, javascript:) never reach a question or the desktop.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, test } from "node:test";

import { readArgumentLog, setPage, setReply, startProgram, stopProgram, waitForReport } from "./harness.mjs";
import { orderedScript, settle, windowTitle, windowsOf } from "./window_driver.mjs";

const sandbox = process.env.KAVRO_SANDBOX_DIR;
const data = path.join(sandbox, "schemes-data");
const config = path.join(sandbox, "schemes-config");
const handed = path.join(sandbox, "schemes-handed.log");
let program;
let mainWindow;
let links = 0;

before(async () => {
  fs.mkdirSync(path.join(data, "applications"), { recursive: true });
  fs.mkdirSync(config, { recursive: true });
  const types = ["x-scheme-handler/mailto", "x-scheme-handler/kavro-test-app"];
  fs.writeFileSync(path.join(data, "applications", "kavro-test-links.desktop"), [
    "[Desktop Entry]", "Type=Application", "Name=Test links", "Exec=xdg-open %u", "NoDisplay=true",
    `MimeType=${types.join(";")};`, ""].join("\n"));
  fs.writeFileSync(path.join(config, "mimeapps.list"),
    `[Default Applications]\n${types.map((type) => `${type}=kavro-test-links.desktop`).join("\n")}\n`);
  // Follows the links the test hands it, one at a time, and reports each click with the address it shows.
  await setPage("/stest/links", orderedScript("links", `
    const link = document.createElement("a");
    link.href = order.href;
    document.body.appendChild(link);
    link.click();
    await send({ kind: "links", at: "clicked", n, href: location.href });`));
  program = startProgram(["https://app.kavro.ir/stest/links"], {
    env: { XDG_DATA_HOME: data, XDG_CONFIG_HOME: config, KAVRO_TEST_XDG_OPEN_LOG: handed },
  });
  await waitForReport((all) => all.find((r) => r.kind === "links" && r.at === "ready"), "from the links page",
    program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
});

const others = () => windowsOf(program.pid).filter((id) => id !== mainWindow);

// Has the page follow a link; gives the windows besides the main one that are open once it has.
async function follow(href, expectDialog) {
  const n = links++;
  await setReply({ path: `/__drive/links/${n}`, content_type: "application/json", body: JSON.stringify({ href }) });
  const clicked = await waitForReport((all) => all.find((r) => r.kind === "links" && r.at === "clicked" &&
    r.n === n), `of click ${n}`, program);
  assert.equal(clicked.href, "https://app.kavro.ir/stest/links", href);
  return settle(others, (ids) => ids.length === (expectDialog ? 1 : 0), expectDialog ? 200 : 15);
}

function press(dialog, key) {
  execFileSync("xdotool", ["windowactivate", "--sync", dialog]);
  execFileSync("xdotool", ["key", "--clearmodifiers", key]);
}

const long = `mailto:help@kavro.ir?body=${"x".repeat(100000)}`;

test("each address is asked about by name; only yes with a handler reaches the desktop", async () => {
  const cases = [
    { href: "mailto:help@kavro.ir", answer: "alt+y", handed: true },
    { href: "mailto:no@kavro.ir", answer: "Escape", handed: false },
    { href: "kavro-test-app://open?x=1", answer: "alt+y", handed: true },
    { href: "kavro-test-app://open?x=2", answer: "alt+n", handed: false },
    // No handler for the scheme: yes does nothing.
    { href: "tel:+982100000000", answer: "alt+y", handed: false },
    { href: long, answer: "alt+y", handed: true, title: `${long.slice(0, 300)}…` },
  ];
  const expected = [];
  for (const { href, answer, handed: goes, title = href } of cases) {
    const [dialog, ...more] = await follow(href, true);
    assert.ok(dialog, `a question for ${href.slice(0, 40)}`);
    assert.deepEqual(more, []);
    assert.equal(windowTitle(dialog), title);
    press(dialog, answer);
    assert.deepEqual(await settle(others, (ids) => ids.length === 0, 200), [], href.slice(0, 40));
    if (goes) {
      expected.push([href]);
      await settle(() => readArgumentLog(handed).length, (count) => count === expected.length, 100);
    }
  }
  await sleep(1000);
  assert.deepEqual(readArgumentLog(handed), expected);
  assert.equal(program.exitCode, null);
});

test("file:, data: and javascript: addresses are never asked about or handed out", async () => {
  const before = readArgumentLog(handed).length;
  for (const href of ["file:///etc/hostname", "data:text/html,<p>hi</p>", "javascript:void(0)"]) {
    assert.deepEqual(await follow(href, false), [], href);
  }
  assert.equal(readArgumentLog(handed).length, before);
});
