// The image and resources areas through the page API: PNG bytes decoded and read back pixel for pixel, image
// files (and what is not one), images from RGBA pixels, closing, ids that are never reused, and a page's
// resources freed when its webview shows another document.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import zlib from "node:zlib";

import { startProgram, stopProgram } from "./harness.mjs";
import { Runner, runnerStart, setRunnerPage } from "./builtins_driver.mjs";

let program;
let page;
const folder = path.join(process.env.KAVRO_SANDBOX_DIR, "images");

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
// A PNG of the pixels (rows of [r, g, b, a] or [r, g, b]); `claimed` overrides the size in the header.
function png(rows, { alpha = true, claimed } = {}) {
  const channels = alpha ? 4 : 3;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(claimed ? claimed[0] : rows[0].length, 0);
  header.writeUInt32BE(claimed ? claimed[1] : rows.length, 4);
  header[8] = 8;
  header[9] = alpha ? 6 : 2;
  const raw = Buffer.concat(rows.map((row) => Buffer.from([0, ...row.flatMap((pixel) => pixel.slice(0, channels))])));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

const pixels = [
  [[255, 0, 0, 255], [0, 255, 0, 128], [0, 0, 255, 0]],
  [[1, 2, 3, 4], [250, 251, 252, 253], [17, 34, 51, 68]],
];

before(async () => {
  fs.mkdirSync(folder, { recursive: true });
  await setRunnerPage("/btest/image", "image");
  await setRunnerPage("/btest/image-next", "image-next");
  program = startProgram(["https://app.kavro.ir/btest/image"]);
  await runnerStart("image", program);
  page = new Runner("image", program);
});

after(async () => {
  if (program) await stopProgram(program);
});

// First, while the page holds no image.
test("a page's images hold at most 256 MiB of pixels together", async () => {
  const side = 4096;  // 64 MiB of RGBA, the most one image may have
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8;
  header[9] = 6;
  const big = Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(Buffer.alloc(side * (1 + side * 4)))), chunk("IEND", Buffer.alloc(0))]).toString("base64");
  const outcome = await page.run(`const bytes = Uint8Array.from(atob("${big}"), (c) => c.charCodeAt(0));
    const rids = [];
    for (let i = 0; i < 4; i++) rids.push(await shell.image.fromBytes(bytes));
    let refused;
    try { await shell.image.fromBytes(bytes); } catch (error) { refused = String(error); }
    await shell.resources.close(rids[0]);
    const again = await shell.image.fromBytes(bytes);
    for (const rid of [...rids.slice(1), again]) await shell.resources.close(rid);
    return [refused, typeof again];`);
  assert.deepEqual(outcome.ok ? outcome.value : outcome.error, ["the page's images would hold more than 268435456 bytes; close some first", "number"]);
});

test("PNG bytes decode and read back pixel for pixel, as raw bytes or as an array", async () => {
  const bytes = [...png(pixels)];
  const seen = await page.value(`const raw = await shell.image.fromBytes(new Uint8Array(${JSON.stringify(bytes)}));
    const listed = await shell.image.fromBytes(${JSON.stringify(bytes)});
    return [await shell.image.size(raw), await shell.image.rgba(raw), await shell.image.rgba(listed), raw < listed];`);
  assert.deepEqual(seen, [{ width: 3, height: 2 }, pixels.flat(2), pixels.flat(2), true]);

  const opaque = [...png(pixels, { alpha: false })];
  assert.deepEqual(await page.value(`return shell.image.rgba(await shell.image.fromBytes(new Uint8Array(${JSON.stringify(opaque)})))`),
    pixels.flat().flatMap(([r, g, b]) => [r, g, b, 255]));
});

test("image files: decoded when they are images, refused without their content otherwise", async () => {
  const image = path.join(folder, "a.png");
  fs.writeFileSync(image, png(pixels));
  const secret = path.join(folder, "secret.txt");
  fs.writeFileSync(secret, "TOP-SECRET-CONTENT\n");
  const pipe = path.join(folder, "pipe");
  execFileSync("mkfifo", [pipe]);
  assert.deepEqual(await page.value(`return shell.image.rgba(await shell.image.fromPath(${JSON.stringify(image)}))`), pixels.flat(2));
  const cases = [
    [secret, `the file \`${secret}\` is not an image this shell reads`],
    [pipe, `the file \`${pipe}\` is not a regular file`],
    ["/dev/zero", "the file `/dev/zero` is not a regular file"],
    [folder, `the file \`${folder}\` is not a regular file`],
    [path.join(folder, "missing.png"), `the file \`${path.join(folder, "missing.png")}\` cannot be opened: No such file or directory (os error 2)`],
    ["a\u0000b", "a path holds a NUL"],
  ];
  for (const [file, error] of cases) {
    const outcome = await page.run(`return shell.image.fromPath(${JSON.stringify(file)})`);
    assert.deepEqual(outcome, { ok: false, error }, file);
  }
});

test("bad bytes, pixels of the wrong length and oversized images are refused", async () => {
  const bomb = [...png([[[0, 0, 0, 0]]], { claimed: [40000, 40000] })];
  const cases = [
    ["shell.image.fromBytes(new Uint8Array([1, 2, 3]))", "the bytes are not an image this shell reads"],
    ["shell.image.fromBytes(new Uint8Array([]))", "the bytes are not an image this shell reads"],
    [`shell.image.fromBytes(new Uint8Array(${JSON.stringify(bomb)}))`, "the image has more than 16777216 pixels"],
    ["shell.image.fromBytes([1, 256])", "invalid args `bytes` for command `plugin:image|from_bytes`: invalid value: integer `256`, expected u8"],
    ["shell.image.fromBytes('x')", "invalid args `bytes` for command `plugin:image|from_bytes`: invalid type: string \"x\", expected a sequence"],
    ["shell.image.new(new Uint8Array(15), 2, 2)", "the pixels are 15 bytes; a 2 x 2 RGBA image has 16"],
    ["shell.image.new([], 0, 5)", "an image is at least 1 x 1 pixels"],
    ["shell.image.new([], 65536, 65536)", "the image has more than 16777216 pixels"],
    ["shell.image.new([], 2 ** 40, 2 ** 40)", "the image has more than 16777216 pixels"],
    ["shell.image.new([], -1, 1)", "invalid args `width` for command `plugin:image|new`: invalid value: integer `-1`, expected u64"],
    ["shell.image.size(999999)", "resource 999999 not found"],
    ["shell.image.rgba()", "invalid args `rid` for command `plugin:image|rgba`: command plugin:image|rgba missing required key rid"],
    ["shell.resources.close(999999)", "resource 999999 not found"],
  ];
  const seen = await page.value(`const out = [];
    for (const code of ${JSON.stringify(cases.map(([code]) => code))}) {
      try { out.push({ ok: true, value: await eval(code) }); } catch (error) { out.push({ ok: false, error: String(error) }); }
    }
    return out;`);
  assert.deepEqual(seen, cases.map(([, error]) => ({ ok: false, error })));
});

test("images from pixels; closed resources are gone and their ids never come back", async () => {
  const rgba = [9, 8, 7, 6, 5, 4, 3, 2];
  const [rid, size, back, closed, again, next] = await page.value(`
    const rid = await shell.image.new(new Uint8Array(${JSON.stringify(rgba)}), 2, 1);
    const size = await shell.image.size(rid);
    const back = await shell.image.rgba(rid);
    const closed = await shell.resources.close(rid);
    let again;
    try { await shell.image.size(rid); } catch (error) { again = String(error); }
    const next = await shell.image.new(${JSON.stringify(rgba)}, 1, 2);
    return [rid, size, back, closed, again, next];`);
  assert.deepEqual([size, back, closed, again], [{ width: 2, height: 1 }, rgba, null, `resource ${rid} not found`]);
  assert.ok(next > rid, `${next} after ${rid}`);
});

test("a page's resources are freed when its webview shows another document", async () => {
  const rid = await page.value(`return shell.image.new([1, 2, 3, 4], 1, 1)`);
  assert.deepEqual(await page.value(`return shell.image.size(${rid})`), { width: 1, height: 1 });
  await page.send(`location.href = "/btest/image-next"; return null`);
  await runnerStart("image-next", program);
  const next = new Runner("image-next", program);
  assert.deepEqual(await next.run(`return shell.image.size(${rid})`), { ok: false, error: `resource ${rid} not found` });
  const fresh = await next.value(`return shell.image.new([1, 2, 3, 4], 1, 1)`);
  assert.ok(fresh > rid, `${fresh} after ${rid}`);
});
