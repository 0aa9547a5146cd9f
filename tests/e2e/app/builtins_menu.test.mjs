// The menu area through the page API: every operation as a table, a pop-up shown in the calling window and an
// item activated with xdotool, the window menu bar and the application menu, and menus freed with the page.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, test } from "node:test";

import { startProgram, stopProgram } from "./harness.mjs";
import { Runner, runnerStart, setRunnerPage, settleAsync } from "./builtins_driver.mjs";
import { geometry, settle, windowsOf } from "./window_driver.mjs";

let program;
let page;
let other;
let mainWindow;

const listen = `if (!globalThis.listening) {
  globalThis.listening = shell.event.listen("kavro://menu", (event) => seen.push(event.payload)); }
  await globalThis.listening; return null;`;

before(async () => {
  await setRunnerPage("/btest/menu", "menu");
  await setRunnerPage("/btest/menu-next", "menu-next");
  await setRunnerPage("/btest/menu-other", "menu-other");
  await setRunnerPage("/btest/menu-late", "menu-late");
  program = startProgram(["https://app.kavro.ir/btest/menu"]);
  await runnerStart("menu", program);
  page = new Runner("menu", program);
  [mainWindow] = await settle(() => windowsOf(program.pid, "Time Tracking"), (ids) => ids.length === 1);
  await page.value(`return shell.core.invoke("kavro_open_window", { url: "https://app.kavro.ir/btest/menu-other",
    label: "kavro-battle-menu", title: "menu other", width: 400, height: 300 })`);
  await runnerStart("menu-other", program);
  other = new Runner("menu-other", program);
  await page.value(listen);
});

after(async () => {
  if (program) await stopProgram(program);
});

const sameItem = (rid, fields) => ({ rid, id: String(rid), kind: "item", text: "", enabled: true, checked: false,
  accelerator: null, icon: false, ...fields });

test("menus and items: made, filled, read and changed", async () => {
  const seen = await page.value(`const m = shell.menu;
    const menu = await m.new("menu", { id: "top" });
    const a = await m.new("item", { text: "Alpha", accelerator: "Ctrl+Shift+A" });
    const b = await m.new("check", { id: "bee", text: "Beta", checked: true, enabled: false });
    const sep = await m.new("separator");
    const sub = await m.new("submenu", { text: "More_stuff" });
    const inner = await m.new("item", { id: "deep", text: "Deep" });
    await m.append(sub.rid, [inner.rid]);
    await m.append(menu.rid, [a.rid, sub.rid]);
    await m.prepend(menu.rid, [b.rid]);
    await m.insert(menu.rid, [sep.rid], 2);
    const listed = await m.items(menu.rid);
    const icon = await shell.image.new([1, 2, 3, 4], 1, 1);
    await m.setText(a.rid, "Alpha 2");
    await m.setIcon(a.rid, icon);
    await m.setAccelerator(a.rid, null);
    await m.setChecked(b.rid, false);
    await m.setEnabled(b.rid, true);
    const reads = [await m.text(a.rid), await m.isChecked(b.rid), await m.isEnabled(b.rid), await m.get(menu.rid, "deep"),
      await m.get(menu.rid, "none"), await m.get(menu.rid, "bee")];
    const removed = await m.removeAt(menu.rid, 0);
    await m.remove(menu.rid, sep.rid);
    const left = (await m.items(menu.rid)).map((item) => item.rid);
    await m.append(sub.rid, [b.rid]);
    await m.setAsWindowsSubmenu(sub.rid);
    const dflt = await m.createDefault();
    return { menu, a, b, sep, sub, inner, listed, reads, removed, left, again: await m.items(sub.rid), icon,
      dflt: await m.items(dflt.rid) };`);
  const { a, b, sep, sub, inner } = seen;
  assert.deepEqual(seen.menu.id, "top");
  assert.deepEqual(b.id, "bee");
  assert.deepEqual(seen.listed, [
    sameItem(b.rid, { id: "bee", kind: "check", text: "Beta", checked: true, enabled: false }),
    sameItem(a.rid, { text: "Alpha", accelerator: "Ctrl+Shift+A" }),
    sameItem(sep.rid, { kind: "separator" }),
    sameItem(sub.rid, { kind: "submenu", text: "More_stuff", items: 1 }),
  ]);
  assert.deepEqual(seen.reads, ["Alpha 2", false, true, sameItem(inner.rid, { id: "deep", text: "Deep" }), null,
    sameItem(b.rid, { id: "bee", kind: "check", text: "Beta" })]);
  assert.equal(seen.removed, b.rid);
  assert.deepEqual(seen.left, [a.rid, sub.rid]);
  assert.deepEqual(seen.again.map((item) => item.rid), [inner.rid, b.rid]);
  assert.deepEqual(seen.dflt.map(({ text, kind, role }) => [text, kind, role]),
    [["Window", "submenu", "windows"], ["Help", "submenu", "help"]]);
});

test("bad input is refused with a clear error and changes nothing", async () => {
  const seen = await page.value(`const m = shell.menu;
    const menu = (await m.new("menu")).rid;
    const sub = (await m.new("submenu", { text: "S" })).rid;
    const inner = (await m.new("submenu", { text: "I" })).rid;
    const item = (await m.new("item", { text: "x" })).rid;
    const sep = (await m.new("separator")).rid;
    await m.append(sub, [inner]);
    await m.append(menu, [sub]);
    const image = await shell.image.new([1, 2, 3, 4], 1, 1);
    const cases = {
      kind: () => m.new("bar"),
      noKind: () => shell.core.invoke("plugin:menu|new", {}),
      nul: () => m.new("item", { text: "a\\u0000b" }),
      emptyId: () => m.new("item", { id: "" }),
      accel: () => m.new("item", { accelerator: "Ctrl+Nope+Q" }),
      accelKey: () => m.setAccelerator(item, "Ctrl+NoSuchKey"),
      itemsOnItem: () => m.new("item", { items: [item] }),
      cycle: () => m.append(inner, [sub]),
      self: () => m.append(sub, [sub]),
      twice: () => m.append(menu, [inner]),
      topInMenu: () => m.append(sub, [menu]),
      doubled: () => m.append(menu, [item, item]),
      position: () => m.insert(menu, [item], 5),
      removeAt: () => m.removeAt(menu, 1),
      notChild: () => m.remove(menu, item),
      intoItem: () => m.append(item, [sep]),
      checkPlain: () => m.isChecked(item),
      sepText: () => m.setText(sep, "x"),
      notMenu: () => m.items(image),
      missing: () => m.text(424242),
      rid: () => m.text("7"),
      windowsOnMenu: () => m.setAsWindowsSubmenu(menu),
      barOfSub: () => m.setAsWindowMenu(sub),
      noWindow: () => m.setAsWindowMenu(menu, "nowhere"),
      popupPlace: () => m.popup(menu, { x: 1e9 }),
    };
    const out = {};
    for (const [name, run] of Object.entries(cases)) {
      try { out[name] = { ok: true, value: await run() }; } catch (error) { out[name] = String(error); }
    }
    out.after = [(await m.items(menu)).map((i) => i.rid), (await m.items(sub)).map((i) => i.rid), await m.text(item)];
    return { out, menu, sub, inner, item, sep, image };`);
  const { out, menu, sub, inner, item, sep, image } = seen;
  assert.deepEqual(out, {
    kind: "the menu kind is one of menu, submenu, item, check and separator",
    noKind: "invalid args `kind` for command `plugin:menu|new`: command plugin:menu|new missing required key kind",
    nul: "a text holds a NUL",
    emptyId: "a menu item's id is 1 to 1024 bytes without a NUL",
    accel: "invalid accelerator `Ctrl+Nope+Q`",
    accelKey: "invalid accelerator `Ctrl+NoSuchKey`",
    itemsOnItem: "only a menu or submenu holds items",
    cycle: `item ${sub} is in a menu already; remove it first`,
    self: `item ${sub} is in a menu already; remove it first`,
    twice: `item ${inner} is in a menu already; remove it first`,
    topInMenu: `item ${menu} is a menu; only its items go in menus`,
    doubled: `item ${item} is named twice`,
    position: `menu ${menu} has 1 items; there is no position 5`,
    removeAt: `menu ${menu} has 1 items; there is no position 1`,
    notChild: `item ${item} is not in menu ${menu}`,
    intoItem: `resource ${item} is a item, not a menu or submenu`,
    checkPlain: `item ${item} is not a check item`,
    sepText: `item ${sep} is a separator`,
    notMenu: `resource ${image} is not a menu or menu item`,
    missing: "resource 424242 not found",
    rid: "invalid args `rid` for command `plugin:menu|text`: invalid type: string \"7\", expected u64",
    windowsOnMenu: `resource ${menu} is a menu, not a submenu`,
    barOfSub: `resource ${sub} is a submenu, not a menu`,
    noWindow: "window `nowhere` not found",
    popupPlace: "`x` is not a place in the window",
    after: [[sub], [inner], "x"],
  });
  // A submenu inside its own item: refused even when the outer one is free.
  const cycle = await page.value(`const m = shell.menu;
    const outer = (await m.new("submenu")).rid; const mid = (await m.new("submenu")).rid;
    await m.append(outer, [mid]);
    try { await m.append(mid, [outer]); return "taken"; } catch (error) { return String(error); }`);
  assert.match(cycle, /^item \d+ holds the menu it would go into$/);
});

// Presses keys in the focused window, one at a time.
function keys(...names) {
  for (const name of names) execFileSync("xdotool", ["key", "--clearmodifiers", name]);
}

test("a pop-up shows in the calling window, and an activated item reaches the page with its id", async () => {
  const rids = await page.value(`const m = shell.menu;
    const one = await m.new("item", { id: "one", text: "One" });
    const off = await m.new("item", { id: "off", text: "Off", enabled: false });
    const two = await m.new("check", { id: "two", text: "Two" });
    const menu = await m.new("menu", { items: [one.rid, off.rid, two.rid] });
    seen.length = 0;
    await m.popup(menu.rid, { x: 30, y: 40 });
    return { menu: menu.rid, two: two.rid };`);
  // The pop-up is a window of its own at the point given, in the window's client area.
  const g = geometry(mainWindow);
  const popup = await settle(() => windowsOf(program.pid).filter((id) => id !== mainWindow &&
    geometry(id).x === g.x + 30 && geometry(id).y === g.y + 40), (ids) => ids.length === 1);
  assert.equal(popup.length, 1);
  keys("Down", "Down", "Return");  // past the disabled item to the check item
  const events = await settleAsync(() => page.value(`return seen`), (s) => s.length > 0);
  assert.deepEqual(events, [{ id: "two", rid: rids.two }]);
  assert.equal(await page.value(`return shell.menu.isChecked(${rids.two})`), true);
});

test("the window menu bar and the application menu sit above the webview, and go with their menus", async () => {
  const barHeight = async (runner) => (await runner.value(`return shell.webview.webviewPosition()`)).logical.y;
  const { menu, app, open } = await page.value(`const m = shell.menu;
    const open = await m.new("item", { id: "open", text: "Open", accelerator: "Ctrl+Shift+O" });
    const file = await m.new("submenu", { text: "File", items: [open.rid] });
    const menu = await m.new("menu", { items: [file.rid] });
    const other = await m.new("item", { id: "app-item", text: "App item" });
    const app = await m.new("menu", { items: [(await m.new("submenu", { text: "App", items: [other.rid] })).rid] });
    seen.length = 0;
    await m.setAsWindowMenu(menu.rid);
    await m.setAsAppMenu(app.rid);
    return { menu: menu.rid, app: app.rid, open: open.rid };`);
  const height = await settleAsync(() => barHeight(page), (y) => y > 0);
  assert.ok(height > 0, `bar ${height}`);
  assert.ok(await settleAsync(() => barHeight(other), (y) => y > 0) > 0, "the other window shows the app menu");
  await page.value(`return shell.core.invoke("kavro_open_window", { url: "https://app.kavro.ir/btest/menu-late",
    label: "kavro-battle-late", title: "late", width: 300, height: 200 })`);
  await runnerStart("menu-late", program);
  const late = new Runner("menu-late", program);
  assert.ok(await settleAsync(() => barHeight(late), (y) => y > 0) > 0, "a window opened later shows the app menu");

  // The bar's first menu opens under a click and its item activates.
  const g = geometry(mainWindow);
  execFileSync("xdotool", ["windowactivate", "--sync", String(mainWindow)]);
  execFileSync("xdotool", ["mousemove", String(g.x + 15), String(g.y + Math.floor(height / 2)), "click", "1"]);
  await new Promise((resolve) => setTimeout(resolve, 300));
  keys("Down", "Return");
  assert.deepEqual(await settleAsync(() => page.value(`return seen`), (s) => s.length > 0), [{ id: "open", rid: open }]);
  // Its accelerator activates it too, from the window.
  execFileSync("xdotool", ["windowactivate", "--sync", String(mainWindow)]);
  keys("ctrl+shift+o");
  assert.deepEqual(await settleAsync(() => page.value(`return seen`), (s) => s.length > 1),
    [{ id: "open", rid: open }, { id: "open", rid: open }]);

  // Closing the window's menu leaves the application menu in its place; closing that leaves no bar.
  await page.value(`return shell.resources.close(${menu})`);
  assert.equal(await settleAsync(() => barHeight(page), (y) => y > 0), height);
  await page.value(`return shell.resources.close(${app})`);
  assert.equal(await settleAsync(() => barHeight(page), (y) => y === 0), 0);
  assert.equal(await settleAsync(() => barHeight(other), (y) => y === 0), 0);
});

test("a page's menus are freed when it shows another document, and their bars go", async () => {
  const { menu, item } = await other.value(`const m = shell.menu;
    const item = await m.new("item", { text: "x" });
    const menu = await m.new("menu", { items: [(await m.new("submenu", { text: "S", items: [item.rid] })).rid] });
    await m.setAsWindowMenu(menu.rid);
    return { menu: menu.rid, item: item.rid };`);
  const barHeight = async (runner) => (await runner.value(`return shell.webview.webviewPosition()`)).logical.y;
  assert.ok(await settleAsync(() => barHeight(other), (y) => y > 0) > 0);
  await other.send(`location.href = "/btest/menu-next"; return null`);
  await runnerStart("menu-next", program);
  const next = new Runner("menu-next", program);
  assert.deepEqual(await next.run(`return shell.menu.items(${menu})`), { ok: false, error: `resource ${menu} not found` });
  assert.deepEqual(await next.run(`return shell.menu.text(${item})`), { ok: false, error: `resource ${item} not found` });
  assert.equal(await settleAsync(() => barHeight(next), (y) => y === 0), 0);
});
