// The tray area through the page API, seen by a stand-in status-notifier watcher on the sandbox's session bus:
// the item's properties read back, its menu's layout, a menu item clicked and a scroll sent, bad input, and the
// icons removed with the page.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import { after, before, test } from "node:test";

import { startProgram, stopProgram } from "./harness.mjs";
import { Runner, runnerStart, setRunnerPage, settleAsync } from "./builtins_driver.mjs";

let program;
let page;
let watcher;
let nextPage;  // the page the first one goes to
const lines = [];

const watcherFile = path.join(path.dirname(process.env.KAVRO_E2E_ARTIFACTS), "tests/e2e/app/kavro-tray-watcher");

async function line(accept, what) {
  for (let i = 0; i < 200; i++) {
    const index = lines.findIndex(accept);
    if (index >= 0) return lines.splice(index, 1)[0];
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no line from the watcher: ${what}; lines: ${JSON.stringify(lines)}`);
}

// One order to the watcher and its answer.
async function ask(order) {
  lines.length = 0;
  watcher.stdin.write(order + "\n");
  return line((l) => l.startsWith("reply ") || l.startsWith("error "), order);
}

// The item registered under the program's name for the tray icon `rid`.
async function registered(rid) {
  const found = await line((l) => l.startsWith("registered ") && l.endsWith(`_tray_${rid}`), `item of ${rid}`);
  const [, sender, itemPath] = found.split(" ");
  return { sender, itemPath };
}

const property = (reply, name) => new RegExp(`'${name}': <([^>]*)>`).exec(reply)?.[1];

before(async () => {
  watcher = spawn(watcherFile, [], { stdio: ["pipe", "pipe", "inherit"] });
  readline.createInterface({ input: watcher.stdout }).on("line", (l) => lines.push(l));
  await line((l) => l === "ready", "ready");
  await setRunnerPage("/btest/tray", "tray");
  await setRunnerPage("/btest/tray-next", "tray-next");
  program = startProgram(["https://app.kavro.ir/btest/tray"]);
  await runnerStart("tray", program);
  page = new Runner("tray", program);
  await page.value(`globalThis.l1 = shell.event.listen("kavro://menu", (e) => seen.push(["menu", e.payload]));
    globalThis.l2 = shell.event.listen("kavro://tray", (e) => seen.push(["tray", e.payload]));
    await l1; await l2; return null;`);
});

after(async () => {
  if (program) await stopProgram(program);
  watcher?.kill();
});

test("a tray icon reaches the watcher with its title, tooltip, icon and menu, and reports clicks and scrolls", async () => {
  const made = await page.value(`const icon = await shell.image.new(new Uint8Array(4 * 4 * 4).fill(200), 4, 4);
    const quit = await shell.menu.new("item", { id: "quit", text: "Quit now" });
    const menu = await shell.menu.new("menu", { items: [quit.rid] });
    const tray = await shell.tray.new({ id: "main-tray", icon, menu: menu.rid, title: "Kavro", tooltip: "Time tracking" });
    return { tray, quit: quit.rid, byId: await shell.tray.getById("main-tray"), none: await shell.tray.getById("x") };`);
  assert.deepEqual([made.tray.id, made.byId, made.none], ["main-tray", made.tray.rid, null]);
  const { sender, itemPath } = await registered(made.tray.rid);

  const props = await ask(`props ${sender} ${itemPath}`);
  assert.equal(property(props, "Title"), "'Kavro'");
  assert.equal(property(props, "Status"), "'Active'");
  assert.equal(property(props, "IconAccessibleDesc"), "'Time tracking'");
  const iconName = property(props, "IconName").slice(1, -1);
  const folder = property(props, "IconThemePath").slice(1, -1);
  const png = fs.readFileSync(path.join(folder, iconName + ".png"));
  assert.deepEqual([...png.subarray(1, 4)].map((c) => String.fromCharCode(c)).join(""), "PNG");
  assert.equal((fs.statSync(folder).mode & 0o777).toString(8), "700");

  const menuPath = property(props, "Menu").replace(/^objectpath /, "").slice(1, -1);
  const layout = await settleAsync(() => ask(`layout ${sender} ${menuPath}`), (l) => l.includes("Quit now"));
  const [, itemId] = /\((\d+), \{[^}]*'label': <'Quit now'>/.exec(layout) ?? [];
  assert.ok(itemId, layout);

  await page.value(`seen.length = 0; return null`);
  assert.match(await ask(`click ${sender} ${menuPath} ${itemId}`), /^reply/);
  await ask(`scroll ${sender} ${itemPath} 3 vertical`);
  const events = await settleAsync(() => page.value(`return seen`), (s) => s.length >= 2);
  assert.deepEqual(events, [["menu", { id: "quit", rid: made.quit }],
    ["tray", { id: "main-tray", rid: made.tray.rid, event: "scroll", delta: 3, direction: "down" }]]);

  // Left clicks reach the page; the host shows the menu (the item answers no Activate) until the page takes
  // left clicks itself. Middle clicks reach the page too.
  await page.value(`seen.length = 0; return null`);
  assert.match(await ask(`activate ${sender} ${itemPath} 10 20`), /^error .*Activate/);
  await page.value(`return shell.tray.setShowMenuOnLeftClick(${made.tray.rid}, false)`);
  assert.equal(await ask(`activate ${sender} ${itemPath} 11 21`), "reply ()");
  await ask(`secondary ${sender} ${itemPath} 12 22`);
  const click = (button, x, y) => ["tray", { id: "main-tray", rid: made.tray.rid, event: "click", button, x, y }];
  assert.deepEqual(await settleAsync(() => page.value(`return seen`), (s) => s.length >= 3),
    [click("left", 10, 20), click("left", 11, 21), click("middle", 12, 22)]);
  await page.value(`return shell.tray.setShowMenuOnLeftClick(${made.tray.rid}, true)`);

  // A change to the menu reaches the icon's menu.
  await page.value(`return shell.menu.setText(${made.quit}, "Leave")`);
  assert.match(await settleAsync(() => ask(`layout ${sender} ${menuPath}`), (l) => l.includes("Leave")), /'label': <'Leave'>/);

  // Changes reach the watcher's reads.
  await page.value(`const t = ${made.tray.rid};
    await shell.tray.setTitle(t, "Other"); await shell.tray.setTooltip(t, "Tip 2"); await shell.tray.setVisible(t, false);
    await shell.tray.setIconAsTemplate(t, true);
    await shell.tray.setTempDirPath(t, "/etc"); await shell.tray.setMenu(t, null);
    await shell.tray.setIcon(t, await shell.image.new([9, 9, 9, 9], 1, 1)); return null;`);
  const changed = await ask(`props ${sender} ${itemPath}`);
  assert.deepEqual([property(changed, "Title"), property(changed, "IconAccessibleDesc"), property(changed, "Status"),
    property(changed, "IconThemePath")], ["'Other'", "'Tip 2'", "'Passive'", `'${folder}'`]);
  assert.notEqual(property(changed, "IconName"), `'${iconName}'`);
  assert.equal(fs.existsSync(path.join(folder, iconName + ".png")), false, "the old icon file is gone");

  assert.deepEqual(await page.run(`return shell.tray.removeById("main-tray")`), { ok: true, value: null });
  assert.equal(fs.existsSync(folder), false, "the icon's folder is gone");
  assert.match(await ask(`props ${sender} ${itemPath}`), /^error/);
});

test("bad input is refused with a clear error", async () => {
  const seen = await page.value(`const t = shell.tray;
    const made = await t.new({ id: "dup" });
    const image = await shell.image.new([1, 2, 3, 4], 1, 1);
    const item = (await shell.menu.new("item")).rid;
    const cases = {
      duplicate: () => t.new({ id: "dup" }),
      emptyId: () => t.new({ id: "" }),
      nulTitle: () => t.new({ title: "a\\u0000" }),
      notImage: () => t.new({ icon: item }),
      notMenu: () => t.new({ menu: image }),
      itemAsMenu: () => t.setMenu(made.rid, item),
      missing: () => t.setTitle(99999, "x"),
      notTray: () => t.setVisible(image, true),
      badVisible: () => t.setVisible(made.rid, "yes"),
      removeMissing: () => t.removeById("nope"),
    };
    const out = {};
    for (const [name, run] of Object.entries(cases)) {
      try { out[name] = { ok: true, value: await run() }; } catch (error) { out[name] = String(error); }
    }
    out.removed = await t.removeAll();
    return { out, made, image, item };`);
  const { out, made, image, item } = seen;
  assert.deepEqual(out, {
    duplicate: "a tray icon `dup` exists already",
    emptyId: "a tray icon's id is 1 to 1024 bytes without a NUL",
    nulTitle: "a text holds a NUL",
    notImage: `resource ${item} is not an image`,
    notMenu: `resource ${image} is not a menu`,
    itemAsMenu: `resource ${item} is not a menu`,
    missing: "resource 99999 not found",
    notTray: `resource ${image} is not a tray icon`,
    badVisible: `invalid args \`visible\` for command \`plugin:tray|set_visible\`: invalid type: string "yes", expected a boolean`,
    removeMissing: "tray icon `nope` not found",
    removed: 1,
  });
  assert.ok(made.rid > 0);
});

test("a page's tray icons are removed when it shows another document", async () => {
  const made = await page.value(`return shell.tray.new({ title: "leaving" })`);
  const { sender, itemPath } = await registered(made.rid);
  assert.match(await ask(`props ${sender} ${itemPath}`), /^reply/);
  await page.send(`location.href = "/btest/tray-next"; return null`);
  await runnerStart("tray-next", program);
  nextPage = new Runner("tray-next", program);
  assert.deepEqual(await nextPage.run(`return shell.tray.setTitle(${made.rid}, "x")`),
    { ok: false, error: `resource ${made.rid} not found` });
  assert.match(await ask(`props ${sender} ${itemPath}`), /^error/);
});

test("a closed window's tray icons are removed with it", async () => {
  await setRunnerPage("/btest/tray-window", "tray-window");
  await nextPage.value(`return shell.core.invoke("kavro_open_window", { url: "https://app.kavro.ir/btest/tray-window",
    label: "kavro-battle-tray", title: "tray window", width: 300, height: 200 })`);
  await runnerStart("tray-window", program);
  const other = new Runner("tray-window", program);
  const made = await other.value(`return shell.tray.new({ title: "window's" })`);
  const { sender, itemPath } = await registered(made.rid);
  assert.match(await ask(`props ${sender} ${itemPath}`), /^reply/);
  await other.send(`await shell.core.invoke("kavro_window_ctl", { op: "close" }); return null`);
  assert.match(await settleAsync(() => ask(`props ${sender} ${itemPath}`), (l) => l.startsWith("error")), /^error/);
  assert.deepEqual(await nextPage.value(`return shell.window.getAllWindows()`), ["main"]);
});
