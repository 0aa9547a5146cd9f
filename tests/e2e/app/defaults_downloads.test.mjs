// Downloads a page starts go through the desktop's save dialog: it opens on the user's download folder with
// the suggested name reduced to a plain file name; the file is written only where the user chose, and closing
// the dialog writes nothing.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, test } from "node:test";

import { setPage, setReply, startProgram, stopProgram, waitForReport } from "./harness.mjs";
import { orderedScript, settle, windowTitle, windowsOf } from "./window_driver.mjs";

const sandbox = process.env.KAVRO_SANDBOX_DIR;
const config = path.join(sandbox, "downloads-config");
const downloadFolder = path.join(sandbox, "Downloads here");
const chosenFolder = path.join(sandbox, "chosen");
const body = "day,hours\nsat,7.5\n";
let program;
let mainWindow;
let offers = 0;

before(async () => {
  for (const folder of [config, downloadFolder, chosenFolder]) fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloadFolder}"\n`);
  await setReply({ path: "/ltest/hours.csv", content_type: "text/csv", body });
  await setReply({ path: "/ltest/attachment", content_type: "text/csv", body,
    headers: { "Content-Disposition": 'attachment; filename="hours report.csv"' } });
  // Follows the links the test hands it (with an optional download attribute), one at a time, and reports
  // each click.
  await setPage("/ltest/offer", orderedScript("offer", `
    const link = document.createElement("a");
    link.href = order.href;
    if (order.download !== undefined) link.download = order.download;
    document.body.appendChild(link);
    link.click();
    await send({ kind: "offer", at: "clicked", n, href: location.href });`));
  program = startProgram(["https://app.kavro.ir/ltest/offer"], { env: { XDG_CONFIG_HOME: config } });
  await waitForReport((all) => all.find((r) => r.kind === "offer" && r.at === "ready"), "from the offer page",
    program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
});

// Has the page follow a link and gives the save dialog that opens for it.
async function offer(href, download) {
  const n = offers++;
  await setReply({ path: `/__drive/offer/${n}`, content_type: "application/json",
    body: JSON.stringify({ href, download }) });
  const clicked = await waitForReport((all) => all.find((r) => r.kind === "offer" && r.at === "clicked" &&
    r.n === n), `of click ${n}`, program);
  assert.equal(clicked.href, "https://app.kavro.ir/ltest/offer");
  const dialogs = await settle(() => windowsOf(program.pid).filter((id) => id !== mainWindow),
    (ids) => ids.length === 1, 200);
  assert.equal(dialogs.length, 1, `one save dialog for ${href}: ${JSON.stringify(dialogs)}`);
  return dialogs[0];
}

function keys(dialog, ...sequence) {
  execFileSync("xdotool", ["windowactivate", "--sync", dialog]);
  for (const step of sequence) {
    if (step.type) execFileSync("xdotool", ["type", "--delay", "30", step.type]);
    else execFileSync("xdotool", ["key", "--clearmodifiers", step]);
  }
}

async function dialogGone() {
  const left = await settle(() => windowsOf(program.pid).filter((id) => id !== mainWindow),
    (ids) => ids.length === 0, 200);
  assert.deepEqual(left, []);
}

// Waits until the file holds the whole body (the engine writes it after the dialog answered).
async function waitForFile(file) {
  for (let i = 0; i < 300; i++) {
    if (fs.existsSync(file) && fs.readFileSync(file, "utf8") === body) return;
    await sleep(100);
  }
  assert.fail(`${file} never held the download; folders: ${JSON.stringify(listing())}`);
}

function listing() {
  return { downloads: fs.readdirSync(downloadFolder), chosen: fs.readdirSync(chosenFolder) };
}

test("an <a download> with a path for a name: the dialog offers the plain name in the download folder", async () => {
  const dialog = await offer("/ltest/hours.csv", "../../etc/.hours.csv");
  assert.equal(windowTitle(dialog), "hours.csv");
  keys(dialog, "Return");
  await dialogGone();
  await waitForFile(path.join(downloadFolder, "hours.csv"));
  assert.deepEqual(listing(), { downloads: ["hours.csv"], chosen: [] });
});

test("a path typed into the dialog: the file is written there and nowhere else", async () => {
  const dialog = await offer("/ltest/hours.csv", "typed.csv");
  const target = path.join(chosenFolder, "mine.csv");
  keys(dialog, "ctrl+a", { type: target }, "Return");
  await dialogGone();
  await waitForFile(target);
  assert.deepEqual(listing(), { downloads: ["hours.csv"], chosen: ["mine.csv"] });
});

test("a closed dialog cancels the download: nothing is written, and the page stays", async () => {
  const dialog = await offer("/ltest/attachment");
  assert.equal(windowTitle(dialog), "hours report.csv");
  const closer = path.join(path.dirname(process.env.KAVRO_PROGRAM), "kavro-close-window");
  execFileSync(closer, ["hours report.csv"]);
  await dialogGone();
  // A download that went on would have written its file by the time the next one is offered.
  const next = await offer("/ltest/attachment");
  keys(next, "Escape");
  await dialogGone();
  await sleep(500);
  assert.deepEqual(listing(), { downloads: ["hours.csv"], chosen: ["mine.csv"] });
  assert.equal(program.exitCode, null);
});

test("an attachment the page navigates to is saved where the user chose", async () => {
  const dialog = await offer("/ltest/attachment");
  const target = path.join(chosenFolder, "attachment.csv");
  keys(dialog, "ctrl+a", { type: target }, "Return");
  await dialogGone();
  await waitForFile(target);
  assert.deepEqual(listing().chosen.sort(), ["attachment.csv", "mine.csv"]);
});
