// The platform's server down (nothing listens: connection refused): the main window shows the offline page,
// which retries the built-in start address every 10 seconds and on its button, until the server answers.
// Runs in a sandbox without the stand-in server; this test serves the platform's address itself when it wants.
import assert from "node:assert/strict";
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import { after, before, test } from "node:test";

import { startProgram, stopProgram, screenshot } from "./harness.mjs";
import { offlineBackground, pixelAt, settle, windowsOf, geometry } from "./window_driver.mjs";

const tls = path.join(process.env.KAVRO_SANDBOX_DIR, "tls");
let program;
let server;
let mainWindow;
const seen = [];  // requests to the platform's address: {target, answer}
let answer = "drop";  // what the next request gets: "drop" (no answer) or "page"

before(async () => {
  program = startProgram([]);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
});

after(async () => {
  if (program) await stopProgram(program);
  if (server) server.close();
});

// A point inside the main window's page.
function insidePage() {
  const { x, y, width, height } = geometry(mainWindow);
  return [x + Math.floor(width / 8), y + Math.floor(height / 8)];
}

test("connection refused: the offline page is shown; a screenshot is kept", async () => {
  const colour = await settle(() => pixelAt(...insidePage()), (c) => c === offlineBackground, 150);
  assert.equal(colour, offlineBackground);
  const file = await screenshot("offline-page.png");
  assert.ok(fs.statSync(file).size > 0);
  assert.equal(program.exitCode, null);
});

test("the timer retries the built-in start address exactly; a failed retry shows the page again", async () => {
  server = https.createServer({
    key: fs.readFileSync(path.join(tls, "server.key")),
    cert: fs.readFileSync(path.join(tls, "server.pem")),
  }, (request, response) => {
    seen.push({ target: request.url, host: request.headers.host, answer });
    if (answer === "drop") {
      request.socket.destroy();
      return;
    }
    response.writeHead(200, { "content-type": "text/html" });
    response.end("<!doctype html><title>back</title><body style='background:#ff0000'></body>");
  });
  await new Promise((resolve) => server.listen(443, "127.0.0.1", resolve));
  // No key is pressed: only the page's timer can send this one.
  await settle(() => seen.length, (n) => n >= 1, 200);
  assert.deepEqual(seen[0], { target: "/app/time-marvo?standalone=1&sv=1.0.0.9", host: "app.kavro.ir",
    answer: "drop" });
  assert.equal(await settle(() => pixelAt(...insidePage()), (c) => c === offlineBackground), offlineBackground);
});

test("the button retries too, and an answer replaces the offline page", async () => {
  answer = "page";
  const before = seen.length;
  // The button is the page's one focusable element.
  const { execFileSync } = await import("node:child_process");
  execFileSync("xdotool", ["windowactivate", "--sync", mainWindow]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "Tab", "Return"]);
  await settle(() => seen.length, (n) => n > before, 200);
  assert.deepEqual(seen.slice(before)[0], { target: "/app/time-marvo?standalone=1&sv=1.0.0.9",
    host: "app.kavro.ir", answer: "page" });
  assert.equal(await settle(() => pixelAt(...insidePage()), (c) => c === "#ff0000"), "#ff0000");
});
