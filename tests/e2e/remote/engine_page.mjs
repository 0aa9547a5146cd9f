// The stand-in page of the remote-desktop end-to-end tests: it calls every engine command through the page
// API, with good and bad arguments, and reports each answer as {kind: "rd", href, answers}.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { readJsonLines, setPage, startProgram, stopProgram, reports, waitForReport } from "../app/harness.mjs";

export const password = "correct horse \u0633\u0644\u0627\u0645 battery";
export const newPasswordPrinted = "Zq7-stand-in-secret";  // what the stand-in engine prints
export const engineStderr = "engine stand-in: this goes to standard error";

const pageScript = `
(async () => {
  const calls = [
    ["info", "kavro_rd_info", {}],
    ["new_password", "kavro_rd_new_password", {}],
    ["set_password", "kavro_rd_set_password", { password: ${JSON.stringify(password)}, unused: 1 }],
    ["short_password", "kavro_rd_set_password", { password: "seven!!" }],
    ["quote_password", "kavro_rd_set_password", { password: "it's long enough" }],
    ["nul_password", "kavro_rd_set_password", { password: "a\\u0000bcdefgh" }],
    ["no_password", "kavro_rd_set_password", {}],
    ["number_password", "kavro_rd_set_password", { password: 12345678 }],
    ["bytes_password", "kavro_rd_set_password", new Uint8Array([1, 2, 3])],
    ["info_bytes", "kavro_rd_info", new Uint8Array([1, 2, 3])],
    ["start", "kavro_rd_start", { anything: "ignored" }],
  ];
  const answers = {};
  for (const [key, command, args] of calls) answers[key] = await call(command, args);
  // Tasks run side by side: each call is answered once.
  answers.together = await Promise.all([call("kavro_rd_info", {}), call("kavro_rd_new_password", {})]);
  await report({ kind: "rd", href: location.href, answers });
})();
`;

// Serves the page at the path (its query does not matter to the stand-in server).
export const serveEnginePage = (pagePath) => setPage(pagePath, pageScript, { title: "remote desktop" });

// A fresh folder of the sandbox for one start of the program.
export function freshFolder(name) {
  const folder = path.join(process.env.KAVRO_SANDBOX_DIR, name);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

const standInEngine = fileURLToPath(new URL("../../fixtures/remote-engine/kavro-remote-desktop-engine", import.meta.url));

// Puts a copy of the stand-in engine at the path.
export function installEngine(file) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.copyFileSync(standInEngine, file);
  fs.chmodSync(file, 0o755);
  return file;
}

// The JSON lines a stand-in wrote; none when it never ran.
export const logLines = readJsonLines;

// Starts the program with `env` added to its environment (`program`: another program file), and gives the
// engine page's report with everything the program wrote.
export async function runEnginePage({ args = [], env = {}, program } = {}) {
  const since = reports().length;
  const child = startProgram(args, { env, program });
  try {
    const report = await waitForReport((all) => all.find((r) => r.kind === "rd"), "from the engine page", child,
                                       since);
    return { ...report, output: child.output };
  } finally {
    await stopProgram(child);
  }
}
