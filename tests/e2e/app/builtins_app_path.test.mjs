// The app and path areas through the page API's functions: the identity, listeners, the path texts against
// node's path.posix, the standard folders, and the dispatch's argument failures for bad input.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { startProgram, stopProgram } from "./harness.mjs";
import { Runner, runnerStart, setRunnerPage } from "./builtins_driver.mjs";

let program;
let page;
const home = process.env.KAVRO_SANDBOX_DIR + "/home";

before(async () => {
  fs.mkdirSync(home, { recursive: true });
  await setRunnerPage("/btest/app", "app");
  program = startProgram(["https://app.kavro.ir/btest/app"], {
    env: { HOME: home, XDG_CONFIG_HOME: home + "/.config", XDG_CACHE_HOME: home + "/.cache",
      XDG_DATA_HOME: home + "/.local/share", TMPDIR: "/tmp" },
  });
  await runnerStart("app", program);
  page = new Runner("app", program);
});

after(async () => {
  if (program) await stopProgram(program);
});

test("the app area gives the application's identity", async () => {
  assert.deepEqual(await page.value(`return [await shell.app.name(), await shell.app.identifier(),
    await shell.app.version(), await shell.app.packageKind(), await shell.app.shellVersion(),
    await shell.app.supportsMultipleWindows()]`),
  ["Kavro-time-marvo", "io.kavro.desktop.time-marvo", "1.0.0", null, "1.0.0", true]);
});

test("a listener gets an id that removal takes once", async () => {
  const [first, second] = await page.value(`return [await shell.app.registerListener("kavro://a"),
    await shell.app.registerListener("kavro://a")]`);
  assert.ok(Number.isInteger(first) && second > first, `${first} ${second}`);
  assert.deepEqual(await page.run(`return shell.app.removeListener(${first})`), { ok: true, value: null });
  assert.deepEqual(await page.run(`return shell.app.removeListener(${first})`),
    { ok: false, error: `listener ${first} not found` });
  assert.deepEqual(await page.run(`return shell.app.registerListener("bad name")`), { ok: false,
    error: "invalid event name: only letters, digits, '-', '/', ':' and '_' are allowed, and it is not empty" });
});

const pathCases = [
  "", ".", "..", "/", "//", "///a//b//", "a", "a/", "/a/b/c", "a/b/../c", "../../x", "/../x", "./a/./b/.",
  "a//b", "file.txt", ".bashrc", "a.b.c", "dir/.a", "dir.d/file", "a/b.", "..a", "/a/b/..", "x/../..",
  "é/ü.tar.gz", "/tmp/x/",
];

test("basename, dirname, extname, isAbsolute and normalize as node's path.posix gives them", async () => {
  const seen = await page.value(`const cases = ${JSON.stringify(pathCases)};
    const out = [];
    for (const p of cases) out.push([await shell.path.basename(p), await shell.path.dirname(p),
      await shell.path.extname(p), await shell.path.isAbsolute(p), await shell.path.normalize(p)]);
    return out;`);
  const expected = pathCases.map((p) => [path.posix.basename(p), path.posix.dirname(p), path.posix.extname(p),
    path.posix.isAbsolute(p), path.posix.normalize(p)]);
  for (let i = 0; i < pathCases.length; i++) assert.deepEqual(seen[i], expected[i], `path ${JSON.stringify(pathCases[i])}`);
});

test("basename with an extension, join and resolve as node's path.posix", async () => {
  const suffixes = [["a", "a"], ["aaa", "a"], ["/a/b.txt/", ".txt"], [".txt", ".txt"], ["a.txt", "txt"],
    ["//a//", "a"], ["file.tar.gz", ".gz"], ["dir/.a", ".a"], ["x", ""], ["ab/", "b"]];
  const joins = [[], [""], ["a", "b"], ["/a", "../b", "c/"], ["a", "", "/b"], ["..", "..", "x"], ["/", "/"]];
  const resolves = [["/a", "b"], ["/a", "/b", "c/.."], ["/x/y/", "../../.."], ["/a", "", "b/"]];
  const seen = await page.value(`
    const out = { suffixes: [], joins: [], resolves: [] };
    for (const [p, e] of ${JSON.stringify(suffixes)}) out.suffixes.push(await shell.path.basename(p, e));
    for (const parts of ${JSON.stringify(joins)}) out.joins.push(await shell.path.join(...parts));
    for (const parts of ${JSON.stringify(resolves)}) out.resolves.push(await shell.path.resolve(...parts));
    return out;`);
  assert.deepEqual(seen, {
    suffixes: suffixes.map(([p, e]) => path.posix.basename(p, e)),
    joins: joins.map((parts) => path.posix.join(...parts)),
    resolves: resolves.map((parts) => path.posix.resolve(...parts)),
  });
  // A relative resolve starts at the program's working folder, which is the test's.
  assert.equal(await page.value(`return shell.path.resolve("x", "y")`), path.posix.resolve("x", "y"));
});

test("the standard folders come from the XDG settings and the identifier", async () => {
  const names = ["home", "cache", "config", "data", "temporary", "app_cache", "app_config", "app_data"];
  const seen = await page.value(`const out = {};
    for (const name of ${JSON.stringify(names)}) out[name] = await shell.path.resolveDirectory(name);
    out.runtime = await shell.path.resolveDirectory("runtime");
    out.inside = await shell.path.resolveDirectory("app_data", "a/./b");
    return out;`);
  const id = "io.kavro.desktop.time-marvo";
  assert.deepEqual(seen, {
    home, cache: home + "/.cache", config: home + "/.config", data: home + "/.local/share", temporary: "/tmp",
    app_cache: `${home}/.cache/${id}`, app_config: `${home}/.config/${id}`, app_data: `${home}/.local/share/${id}`,
    runtime: process.env.XDG_RUNTIME_DIR, inside: `${home}/.local/share/${id}/a/b`,
  });
});

test("bad input gets the dispatch's argument texts or a clear error", async () => {
  const cases = [
    ["shell.path.basename()", "invalid args `path` for command `plugin:path|basename`: command plugin:path|basename missing required key path"],
    ["shell.path.basename(5)", "invalid args `path` for command `plugin:path|basename`: invalid type: integer `5`, expected a string"],
    ["shell.path.join('a', 3)", "invalid args `paths` for command `plugin:path|join`: invalid type: integer `3`, expected a string"],
    ["shell.core.invoke('plugin:path|join', { paths: 'a' })", "invalid args `paths` for command `plugin:path|join`: invalid type: string \"a\", expected a sequence"],
    ["shell.path.normalize('a\\u0000b')", "a path holds a NUL"],
    ["shell.path.resolveDirectory('app_data', '../x')", "the path must not hold `..`"],
    ["shell.path.resolveDirectory('app_data', '/etc')", "the path must be relative to the folder"],
    ["shell.path.resolveDirectory('nowhere')", "unknown folder `nowhere`"],
    ["shell.core.invoke('plugin:path|dirname', new Uint8Array([1]))", "invalid args `path` for command `plugin:path|dirname`: command plugin:path|dirname expected a value for key path but the IPC call used a bytes payload"],
    ["shell.app.removeListener(-1)", "invalid args `id` for command `plugin:app|remove_listener`: invalid value: integer `-1`, expected u64"],
    ["shell.app.removeListener(1.5)", "invalid args `id` for command `plugin:app|remove_listener`: invalid type: floating point `1.5`, expected u64"],
    ["shell.core.invoke('plugin:app|app_show', {})", "Command plugin:app|app_show not allowed by ACL"],
    ["shell.core.invoke('plugin:window|set_size', {})", "Command plugin:window|set_size not allowed by ACL"],
  ];
  const seen = await page.value(`const out = [];
    for (const code of ${JSON.stringify(cases.map(([code]) => code))}) {
      try { out.push({ ok: true, value: await eval(code) }); } catch (error) { out.push({ ok: false, error: String(error) }); }
    }
    return out;`);
  assert.deepEqual(seen, cases.map(([, error]) => ({ ok: false, error })));
});

test("the areas and their functions are fixed against the page", async () => {
  assert.deepEqual(await page.value(`const areas = ["app", "window", "webview", "path", "image", "menu", "tray", "resources"];
    return areas.map((name) => [name, Object.isFrozen(shell[name]),
      Object.values(shell[name]).every((fn) => typeof fn === "function" && Object.isFrozen(fn))]);`),
  ["app", "window", "webview", "path", "image", "menu", "tray", "resources"].map((name) => [name, true, true]));
});
