// What the main window does with a navigation that is not a failure to load: a link to an attachment (which
// becomes a download) or to another scheme keeps the page that followed it, with neither the offline page
// nor an error page; a refused connection and a name that cannot be resolved still show the offline page.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, test } from "node:test";

import { reports, setPage, setReply, startProgram, stopProgram, waitForReport } from "./harness.mjs";
import {
  colourInside, Driver, drivenStart, offlineBackground, setDrivenPage, settle, windowsOf,
} from "./window_driver.mjs";

const start = "https://app.kavro.ir/dtest/start";
let program;
let main;
let mainWindow;
let starts = 1;

before(async () => {
  await setDrivenPage("/dtest/start", "outcomes-start", { body: "<style>body{background:#ffffff}</style>" });
  // Follows the link in its query, then reports whether it is still the page shown, and goes back to the
  // start page.
  await setPage("/dtest/link", `
const to = new URLSearchParams(location.search).get("to");
const link = document.createElement("a");
link.href = to;
link.textContent = "follow";
document.body.appendChild(link);
setTimeout(() => {
  link.click();
  setTimeout(async () => {
    await report({ kind: "link", at: "stayed", to, href: location.href });
    location.href = ${JSON.stringify(start)};
  }, 2500);
}, 200);`, { body: "<style>body{background:#ffffff}</style>" });
  await setReply({ path: "/dtest/attachment.csv", content_type: "text/csv", body: "a,b\n1,2\n",
    headers: { "Content-Disposition": 'attachment; filename="export.csv"' } });
  program = startProgram([start]);
  await drivenStart("outcomes-start", program);
  main = new Driver("outcomes-start", program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
});

// Follows `to` from the link page and gives the link page's report once it has stayed.
async function follow(to, whileWaiting = async () => {}) {
  await main.navigate(`/dtest/link?to=${encodeURIComponent(to)}`);
  const waiting = whileWaiting();
  const stayed = await waitForReport((all) => all.find((r) => r.kind === "link" && r.to === to),
    `from the link page after following ${to}`, program);
  await waiting;
  await drivenStart("outcomes-start", program, ++starts);
  return stayed;
}

test("an attachment and links of other schemes keep the page, without the offline page", async () => {
  // The attachment's save dialog is closed; the other schemes' questions are answered no.
  const closeDialog = async () => {
    const [dialog] = await settle(() => windowsOf(program.pid).filter((id) => id !== mainWindow),
      (ids) => ids.length === 1, 200);
    assert.ok(dialog, "a dialog opened");
    execFileSync("xdotool", ["windowactivate", "--sync", dialog]);
    execFileSync("xdotool", ["key", "--clearmodifiers", "Escape"]);
    await settle(() => windowsOf(program.pid).filter((id) => id !== mainWindow), (ids) => ids.length === 0, 200);
  };
  for (const to of ["/dtest/attachment.csv", "mailto:help@kavro.ir", "tel:+982100000000",
    "kavro-test-app://open?x=1"]) {
    const stayed = await follow(to, closeDialog);
    assert.equal(stayed.href, `https://app.kavro.ir/dtest/link?to=${encodeURIComponent(to)}`, to);
  }
  assert.ok(!reports().some((r) => r.kind === "driven" && r.href !== start));
});

test("a refused connection and an unresolvable name still show the offline page", async () => {
  for (const address of ["https://app.kavro.ir:8444/dtest/refused", "https://nowhere.kavro.invalid/dtest/x"]) {
    await main.navigate(address);
    assert.equal(await settle(() => colourInside(mainWindow), (c) => c === offlineBackground, 150),
      offlineBackground, address);
    // The offline page's retry brings the start page back.
    await drivenStart("outcomes-start", program, ++starts);
  }
});
