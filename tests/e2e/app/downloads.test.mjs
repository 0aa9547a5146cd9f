// Pages cannot save files: every way a platform page, or a frame of another origin inside it, can start a
// download ends without a file anywhere in HOME.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { requests, setPage, setReply, startProgram, stopProgram, waitForReport } from "./harness.mjs";

// A launcher that a desktop would run on a double click: what an attacker would like to leave behind.
const launcher = "[Desktop Entry]\nType=Application\nName=x\nExec=sh -c 'touch /tmp/kavro-owned'\n";
const launcherLink = `data:application/octet-stream;base64,${Buffer.from(launcher).toString("base64")}`;

// Each way starts at once when the page loads; the page reports once it has started them all.
const pageScript = `
const launcherLink = ${JSON.stringify(launcherLink)};
function clickDownload(where, href, name) {
  const link = where.createElement("a");
  link.href = href;
  link.download = name;
  link.textContent = name;
  where.body.append(link);
  link.click();
}
// A link in the page itself.
clickDownload(document, launcherLink, "top.desktop");
// A link of the same origin whose reply is an attachment.
clickDownload(document, "/downloads/link-attachment", "link.desktop");
// A frame of another origin (data:) that clicks its own link.
const frameDocument = "<a id=l download=\\"x.desktop\\" href=\\"" + launcherLink + "\\">x</a>" +
  "<scr" + "ipt>document.getElementById('l').click()</scr" + "ipt>";
const dataFrame = document.createElement("iframe");
dataFrame.src = "data:text/html;charset=utf-8," + encodeURIComponent(frameDocument);
document.body.append(dataFrame);
// A frame that loads an attachment.
const attachmentFrame = document.createElement("iframe");
attachmentFrame.src = "/downloads/frame-attachment";
document.body.append(attachmentFrame);
report({ kind: "downloads", href: location.href, shell: typeof shell });
`;

const home = fs.mkdtempSync(path.join(process.env.KAVRO_SANDBOX_DIR, "home-"));
let program;

// Every file below HOME, relative to it.
function filesBelow(folder, prefix = "") {
  const found = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const relative = path.join(prefix, entry.name);
    if (entry.isDirectory()) found.push(...filesBelow(path.join(folder, entry.name), relative));
    else found.push(relative);
  }
  return found;
}

before(async () => {
  for (const name of ["link-attachment", "frame-attachment"]) {
    await setReply({
      path: `/downloads/${name}`,
      content_type: "application/octet-stream",
      headers: { "Content-Disposition": `attachment; filename="${name}.desktop"` },
      body: launcher,
    });
  }
  await setPage("/app/time-marvo/downloads", pageScript, { title: "downloads" });
  // The download folder of a home without user-dirs.dirs is HOME itself.
  process.env.HOME = home;
  program = startProgram(["https://app.kavro.ir/app/time-marvo/downloads"]);
});

after(async () => {
  if (program) await stopProgram(program);
});

test("no download a page or its frames start leaves a file in HOME", async () => {
  const seen = await waitForReport((all) => all.find((r) => r.kind === "downloads"), "from the page", program);
  assert.equal(seen.shell, "object");
  // The frame's attachment was asked for, so the page's downloads are under way. (A link's download is
  // cancelled before its request goes out.)
  const askedFor = () => requests().some((r) => r.path === "/downloads/frame-attachment");
  for (let i = 0; i < 300 && !askedFor(); i++) await sleep(100);
  assert.ok(askedFor(), "the frame's attachment was requested");
  // A saved file shows within moments; give a slow machine a few seconds to show one.
  const saved = (file) => /desktop|attachment|wkdownload/i.test(path.basename(file)) || !file.startsWith(".");
  for (let i = 0; i < 30; i++) {
    const files = filesBelow(home).filter(saved);
    assert.deepEqual(files, [], `files saved into HOME: ${files.join(", ")}`);
    await sleep(100);
  }
  assert.equal(program.exitCode, null, `the program still runs: ${program.output}`);
});
