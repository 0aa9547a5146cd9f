// The catalogue install bridge: activation, the message protocol, and install jobs from request to last reply.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { describe, test } from "node:test";
import vm from "node:vm";

import { domain, FeedBody, fakeShell, openPage, otherWindow, settle } from "./bridge_harness.mjs";

const host = `https://app.${domain}`;
const bridgePage = `${host}/app/korvan-desktop`;
const MiB = 1 << 20;
const plain = (value) => JSON.parse(JSON.stringify(value));

// The replies posted so far, without their marker (checked once for all in `repliesOf`).
function repliesOf(page) {
  return page.posted.map(({ data, targetOrigin }) => {
    assert.equal(targetOrigin, host, "replies go to the document's own origin");
    const [first, ...rest] = Object.keys(data);
    assert.equal(first, "kavroKorvanReply");
    assert.equal(data.kavroKorvanReply, 1);
    return Object.fromEntries(rest.map((key) => [key, plain(data[key])]));
  });
}

// Field names of each reply in their order, for the order rule.
const keysOf = (page) => page.posted.map(({ data }) => Object.keys(data).slice(1).join(","));

// A catalogue page with a fake shell and a fake fetch. `answers` overrides a command's answer (a function of
// the arguments, which may throw to reject). The fetch answers with `response()` or the test's body.
function catalogue({ answers = {}, status = 200, length, noBody = false, fetchFails, now, href, noAbort } = {}) {
  const body = new FeedBody();
  const fetches = [];
  const chunks = [];
  let received = 0;
  const shell = fakeShell((cmd, args) => {
    if (answers[cmd]) return answers[cmd](args);
    if (cmd === "kavro_korvan_begin") return "/tmp/kavro-korvan/" + args.filename;
    if (cmd === "kavro_korvan_chunk") {
      const bytes = Buffer.from(args.data, "base64");
      chunks.push(bytes);
      received += bytes.length;
      return received;
    }
    if (cmd === "kavro_korvan_install") return { exit: 0 };
    if (cmd === "kavro_korvan_installed") return [{ key: "k", name: "App" }];
    return null;
  });
  const fetch = (url, init) => {
    fetches.push({ url, init });
    if (fetchFails) return Promise.reject(fetchFails);
    if (init.signal) {
      init.signal.addEventListener("abort", () => body.fail(new DOMException("The operation was aborted.", "AbortError")));
    }
    const contentLength = length === undefined ? null : String(length);
    const headers = { get: (name) => (name.toLowerCase() === "content-length" ? contentLength : null) };
    return Promise.resolve({ status, headers, body: noBody ? null : body });
  };
  const page = openPage(href ?? bridgePage, { shell: shell.shell, fetch, now, noAbort });
  page.posted.length = 0;  // the unasked hello
  const commands = () => shell.calls.map((c) => c.cmd);
  const send = (data) => page.message({ kavroKorvan: 1, ...data });
  return { page, body, fetches, chunks, calls: shell.calls, commands, send };
}

describe("activation and protocol", () => {
  test("active on the catalogue panel and below it, when a page API object exists", () => {
    const cases = [
      [bridgePage, { shell: true }, true],
      [`${bridgePage}/`, { shell: true }, true],
      [`${bridgePage}/apps/x?y=1`, { shell: true }, true],
      [`${bridgePage}?x=1`, { internals: true }, true],
      [`${host}/app/korvan-desktopx`, { shell: true }, false],
      [`${host}/app/korvan`, { shell: true }, false],
      [`${host}/app/time-marvo`, { shell: true }, false],
      [`${host}/x/app/korvan-desktop`, { shell: true }, false],
      [bridgePage, {}, false],
    ];
    for (const [href, objects, active] of cases) {
      const { shell, internals } = fakeShell();
      const page = openPage(href, {
        shell: objects.shell ? shell : undefined,
        internals: objects.internals ? internals : undefined,
      });
      // The speech bridge listens everywhere; the install bridge adds a second listener and greets.
      assert.equal(page.listeners.length, active ? 2 : 1, href);
      const hello = { data: { kavroKorvanReply: 1, op: "hello", ok: true }, targetOrigin: host };
      assert.deepEqual(plain(page.posted), active ? [hello] : [], href);
    }
  });

  test("takes only messages from its own window with kavroKorvan the number 1", async () => {
    const c = catalogue();
    for (const [data, source] of [[{ kavroKorvan: 1, op: "hello" }, otherWindow()],
      [{ kavroKorvan: "1", op: "hello" }], [{ kavroKorvan: true, op: "hello" }], [{ op: "hello" }], [null],
      ["hello"], [{ kavroKorvan: 1, op: "bogus" }], [{ kavroKorvan: 1 }]]) {
      c.page.message(data, { source: source ?? c.page.global });
    }
    await settle();
    assert.deepEqual(c.page.posted, []);
    c.send({ op: "hello" });
    assert.deepEqual(repliesOf(c.page), [{ op: "hello", ok: true }]);
  });

  test("installed: the list of kavro_korvan_installed with the id copied, an empty list on failure", async () => {
    const c = catalogue();
    c.send({ op: "installed", id: 7 });
    await settle();
    const failing = catalogue({ answers: { kavro_korvan_installed: () => { throw "worker"; } } });
    failing.send({ op: "installed", id: "x" });
    await settle();
    assert.deepEqual(repliesOf(c.page), [{ op: "installed", id: 7, apps: [{ key: "k", name: "App" }] }]);
    assert.deepEqual(plain(c.calls), [{ cmd: "kavro_korvan_installed", args: {} }]);
    assert.deepEqual(repliesOf(failing.page), [{ op: "installed", id: "x", apps: [] }]);
  });

  test("launch: kavro_korvan_launch with the path; a failure as text", async () => {
    const launch = ({ path }) => {
      if (path === "bad") throw "kavro_korvan_launch: no such program";
      return null;
    };
    const c = catalogue({ answers: { kavro_korvan_launch: launch } });
    c.send({ op: "launch", id: 1, path: "/opt/app" });
    c.send({ op: "launch", id: 2, path: "bad" });
    await settle();
    assert.deepEqual(plain(c.calls.map((x) => x.args)), [{ path: "/opt/app" }, { path: "bad" }]);
    assert.deepEqual(repliesOf(c.page), [
      { op: "launched", id: 1 },
      { op: "launched", id: 2, error: "kavro_korvan_launch: no such program" },
    ]);
  });

  test("without the page API object the internal invoke is used; without either a call fails with no shell", async () => {
    const { calls, internals } = fakeShell(() => []);
    const page = openPage(bridgePage, { internals });
    page.message({ kavroKorvan: 1, op: "installed", id: 1 });
    await settle();
    assert.deepEqual(calls.map((x) => x.cmd), ["kavro_korvan_installed"]);

    const c = catalogue();
    c.page.window.__KAVRO_SHELL__ = undefined;
    c.send({ op: "launch", id: 3, path: "/x" });
    c.send({ op: "install", key: "a", url: `${host}/f/a.exe` });
    c.body.end();
    await settle();
    assert.deepEqual(repliesOf(c.page).filter((r) => r.op === "launched" || r.state === "failed"), [
      { op: "launched", id: 3, error: "no shell" },
      { op: "state", key: "a", state: "failed", reason: "no shell" },
    ]);
  });
});

describe("install jobs", () => {
  test("a full job: its replies in order with their fields, and the commands it drives", async () => {
    const c = catalogue({ length: 5000 });
    c.send({ op: "install", key: "app", url: "/files/Setup%20One.exe?v=2", size: 5000, kind: "exe" });
    await settle();
    c.body.push(new Uint8Array(3000).fill(1));
    await settle();
    c.page.clock.now += 600;
    c.body.push(new Uint8Array(2000).fill(2));
    await settle();
    c.body.end();
    await settle();
    assert.deepEqual(repliesOf(c.page), [
      { op: "state", key: "app", state: "downloading" },
      { op: "progress", key: "app", received: 5000, total: 5000, rate: (5000 * 1000) / 600 },
      { op: "progress", key: "app", received: 5000, total: 5000, rate: 0 },
      { op: "state", key: "app", state: "verifying" },
      { op: "state", key: "app", state: "installing" },
      { op: "state", key: "app", state: "installed", path: "" },
    ]);
    assert.deepEqual(keysOf(c.page), ["op,key,state", "op,key,received,total,rate", "op,key,received,total,rate",
      "op,key,state", "op,key,state", "op,key,state,path"]);
    assert.equal(c.fetches.length, 1);
    assert.equal(c.fetches[0].url, `${host}/files/Setup%20One.exe?v=2`, "resolved against the document");
    assert.equal(c.fetches[0].init.credentials, "include");
    assert.ok(c.fetches[0].init.signal, "with the job's abort handle");
    assert.deepEqual(c.commands(), ["kavro_korvan_begin", "kavro_korvan_chunk", "kavro_korvan_install"]);
    assert.deepEqual(plain(c.calls[0].args), { filename: "Setup One.exe", total: 5000 });
    assert.deepEqual(plain(c.calls[2].args), { kind: "exe" });
    assert.deepEqual(Buffer.concat(c.chunks), Buffer.concat([Buffer.alloc(3000, 1), Buffer.alloc(2000, 2)]));
  });

  test("progress at most every 500 ms, with the rate since the previous progress reply", async () => {
    const c = catalogue();
    c.send({ op: "install", key: "p", url: `${host}/f/p.exe` });
    await settle();
    const steps = [[100, 1000], [399, 1000], [1, 500], [200, 250], [299, 250], [1, 1000], [5000, 10]];
    for (const [ms, bytes] of steps) {
      c.page.clock.now += ms;
      c.body.push(new Uint8Array(bytes));
      await settle();
    }
    c.body.end();
    await settle();
    const progress = repliesOf(c.page).filter((r) => r.op === "progress");
    assert.deepEqual(progress, [
      { op: "progress", key: "p", received: 2500, total: 0, rate: (2500 * 1000) / 500 },
      { op: "progress", key: "p", received: 4000, total: 0, rate: (1500 * 1000) / 500 },
      { op: "progress", key: "p", received: 4010, total: 0, rate: (10 * 1000) / 5000 },
      { op: "progress", key: "p", received: 4010, total: 4010, rate: 0 },
    ]);
    assert.deepEqual(plain(c.calls[0].args), { filename: "p.exe", total: null }, "no Content-Length, no size");
  });

  test("the expected total: Content-Length when it is a number other than 0, else the size, else 0", async () => {
    for (const [length, size, total] of [[7, 9, 7], [0, 9, 9], ["abc", 9, 9], [undefined, 9, 9], [undefined, 0, null],
      [undefined, undefined, null]]) {
      const c = catalogue({ length });
      c.send({ op: "install", key: "t", url: `${host}/f/t.exe`, size });
      await settle();
      assert.deepEqual(plain(c.calls[0].args), { filename: "t.exe", total }, `${length} ${size}`);
    }
  });

  test("flushes 2 MiB batches, each awaited before the next read, the rest at the end", async () => {
    let release;
    const chunk = ({ data }) => new Promise((resolve) => (release = () => resolve(data.length)));
    const c = catalogue({ answers: { kavro_korvan_chunk: chunk } });
    c.send({ op: "install", key: "f", url: `${host}/f/big.exe` });
    await settle();
    const sizes = [];
    const pieces = [MiB, MiB - 1, 1, 512 * 1024, 1536 * 1024, 3 * MiB, 10];
    const sent = Buffer.concat(pieces.map((n, i) => Buffer.alloc(n, i + 1)));
    for (const [i, n] of pieces.entries()) {
      c.body.push(new Uint8Array(n).fill(i + 1));
      await settle();
      const chunkCalls = c.calls.filter((x) => x.cmd === "kavro_korvan_chunk");
      if (chunkCalls.length > sizes.length) {
        sizes.push(Buffer.from(chunkCalls.at(-1).args.data, "base64").length);
        assert.equal(c.body.pending, 0, "no read while the chunk is not answered");
        release();
        await settle();
      }
      assert.equal(c.body.pending, 1, "reads on once the chunk is answered");
    }
    c.body.end();
    await settle();
    const chunkCalls = c.calls.filter((x) => x.cmd === "kavro_korvan_chunk");
    sizes.push(Buffer.from(chunkCalls.at(-1).args.data, "base64").length);
    release();
    await settle();
    assert.deepEqual(sizes, [2 * MiB, 2 * MiB, 2 * MiB, MiB + 10]);
    assert.deepEqual(Buffer.concat(chunkCalls.map((x) => Buffer.from(x.args.data, "base64"))), sent);
    assert.ok(chunkCalls.every((x) => /^[A-Za-z0-9+/]*={0,2}$/.test(x.args.data)), "standard base64 with padding");
    assert.equal(repliesOf(c.page).at(-1).state, "installed");
  });

  test("reads of any size go out as exact 2 MiB batches, in order and complete, the last one smaller", async () => {
    const odd = [1, 7, 4095, 65537, 2 * MiB - 1, 2 * MiB, 2 * MiB + 1, 9_000_001, 72 * 1000 * 1000 + 3, 33];
    const reads = [72 * 1000 * 1000, ...odd, 9 * 1000 * 1000, 0, 3 * MiB + 12345];
    let inFlight = 0;
    let most = 0;
    let readsWhileSending = 0;
    const hash = crypto.createHash("sha256");
    const batches = [];
    const chunk = async ({ data }) => {
      inFlight++;
      most = Math.max(most, inFlight);
      readsWhileSending += c.body.pending;
      await settle();
      const bytes = Buffer.from(data, "base64");
      batches.push(bytes.length);
      hash.update(bytes);
      inFlight--;
      return null;
    };
    const c = catalogue({ answers: { kavro_korvan_chunk: chunk } });
    c.send({ op: "install", key: "big", url: `${host}/f/big.exe` });
    await settle();
    const sent = crypto.createHash("sha256");
    let total = 0;
    for (const [i, n] of reads.entries()) {
      const piece = new Uint8Array(n);
      for (let at = 0; at < n; at += 4093) piece[at] = (at / 4093 + i) & 0xff;
      piece[n - 1] = i;
      sent.update(piece);
      total += n;
      while (c.body.pending === 0) await settle();
      c.body.push(piece);
    }
    while (c.body.pending === 0) await settle();
    c.body.end();
    while (repliesOf(c.page).at(-1).state !== "installed") await settle();
    assert.ok(batches.slice(0, -1).every((n) => n === 2 * MiB), JSON.stringify(batches));
    assert.equal(batches.length, Math.ceil(total / (2 * MiB)));
    assert.equal(batches.at(-1), total % (2 * MiB) || 2 * MiB);
    assert.equal(hash.digest("hex"), sent.digest("hex"), "every byte, in order");
    assert.equal(most, 1, "one batch at a time");
    assert.equal(readsWhileSending, 0, "no read while a batch is not answered");
  });

  test("a cancel while one large read goes out in batches stops the batches; the next read ends the job", async () => {
    for (const noAbort of [false, true]) {
      let sentBatches = 0;
      const c = catalogue({ noAbort, answers: { kavro_korvan_chunk: () => {
        if (++sentBatches === 2) c.send({ op: "cancel", key: "big" });
        return null;
      } } });
      c.send({ op: "install", key: "big", url: `${host}/f/big.exe` });
      await settle();
      c.body.push(new Uint8Array(20 * MiB));
      for (let i = 0; i < 20 && repliesOf(c.page).at(-1).state === "downloading"; i++) {
        if (noAbort && c.body.pending > 0) c.body.push(new Uint8Array(1));
        await settle();
      }
      assert.equal(sentBatches, 2, `noAbort ${noAbort}`);
      assert.deepEqual(repliesOf(c.page).at(-1), { op: "state", key: "big", state: "cancelled",
        reason: noAbort ? "cancelled" : "The operation was aborted." });
      assert.equal(c.commands().at(-1), "kavro_korvan_cancel");
    }
  });

  test("the byte string for base64 is built 32 KiB at a time", async () => {
    const c = catalogue();
    const sliceLengths = [];
    const pageString = vm.runInContext("String", c.page.context);
    const original = pageString.fromCharCode;
    pageString.fromCharCode = function (...codes) {
      sliceLengths.push(codes.length);
      return original.apply(this, codes);
    };
    c.send({ op: "install", key: "s", url: `${host}/f/s.exe` });
    await settle();
    c.body.push(new Uint8Array(0x8000 * 2 + 5));
    c.body.end();
    await settle();
    assert.deepEqual(sliceLengths, [0x8000, 0x8000, 5]);
  });

  test("the size tolerance: 4096 bytes off passes, 4097 fails", async () => {
    for (const [size, passes] of [[10000 + 4096, true], [10000 - 4096, true], [10000 + 4097, false], [10000 - 4097, false],
      [10000, true], [0, true]]) {
      const c = catalogue();
      c.send({ op: "install", key: "z", url: `${host}/f/z.exe`, size });
      await settle();
      c.body.push(new Uint8Array(10000));
      c.body.end();
      await settle();
      const last = repliesOf(c.page).at(-1);
      if (passes) {
        assert.equal(last.state, "installed", String(size));
      } else {
        assert.deepEqual(last, { op: "state", key: "z", state: "failed", reason: "size differs from the catalogue" });
        assert.deepEqual(c.commands(), ["kavro_korvan_begin", "kavro_korvan_chunk", "kavro_korvan_cancel"]);
        assert.deepEqual(repliesOf(c.page).map((r) => r.state || r.op).slice(-2), ["verifying", "failed"]);
      }
    }
  });

  test("only an exit strictly equal to the number 0 is installed", async () => {
    const cases = [
      [{ exit: 0 }, { state: "installed", path: "" }],
      [{ exit: 0, path: "/opt/kavro/app" }, { state: "installed", path: "/opt/kavro/app" }],
      [{ exit: 1 }, { state: "failed", reason: "installer exit 1" }],
      [{ exit: -1073741819 }, { state: "failed", reason: "installer exit -1073741819" }],
      [{ exit: "0" }, { state: "failed", reason: "installer exit 0" }],
      [{}, { state: "failed", reason: "installer exit ?" }],
      [null, { state: "failed", reason: "installer exit ?" }],
    ];
    for (const [answer, end] of cases) {
      const c = catalogue({ answers: { kavro_korvan_install: () => answer } });
      c.send({ op: "install", key: "e", url: `${host}/f/e.msi` });
      await settle();
      c.body.end();
      await settle();
      assert.deepEqual(repliesOf(c.page).at(-1), { op: "state", key: "e", ...end }, JSON.stringify(answer));
      assert.ok(!c.commands().includes("kavro_korvan_cancel"), "an installer's exit is no failure of the job");
      assert.deepEqual(plain(c.calls.at(-1).args), { kind: null });
    }
  });

  test("a cancel during the download aborts it and ends the job cancelled, and asks the shell to cancel", async () => {
    const c = catalogue();
    c.send({ op: "install", key: "c", url: `${host}/f/c.exe` });
    await settle();
    c.body.push(new Uint8Array(100));
    await settle();
    c.send({ op: "cancel", key: "other" });
    await settle();
    assert.equal(c.body.failure, null, "a key without a job changes nothing");
    c.send({ op: "cancel", key: "c" });
    await settle();
    assert.equal(c.fetches[0].init.signal.aborted, true);
    assert.deepEqual(repliesOf(c.page).at(-1),
      { op: "state", key: "c", state: "cancelled", reason: "The operation was aborted." });
    assert.deepEqual(c.commands(), ["kavro_korvan_begin", "kavro_korvan_cancel"]);
    const replies = c.page.posted.length;
    c.send({ op: "cancel", key: "c" });
    await settle();
    assert.equal(c.page.posted.length, replies, "a cancel is not answered");
  });

  test("without abort support a cancel only marks the job, which ends cancelled at its next read", async () => {
    const c = catalogue({ noAbort: true });
    c.send({ op: "install", key: "c", url: `${host}/f/c.exe` });
    await settle();
    assert.equal(c.fetches[0].init.signal, undefined);
    c.send({ op: "cancel", key: "c" });
    c.body.push(new Uint8Array(5));
    await settle();
    assert.deepEqual(repliesOf(c.page).at(-1), { op: "state", key: "c", state: "cancelled", reason: "cancelled" });
    assert.deepEqual(c.commands(), ["kavro_korvan_begin", "kavro_korvan_cancel"], "nothing of the piece was sent");
  });

  test("a cancel after the download only marks the job: it ends with the installer's result", async () => {
    let finish;
    const c = catalogue({ answers: { kavro_korvan_install: () => new Promise((r) => (finish = r)) } });
    c.send({ op: "install", key: "i", url: `${host}/f/i.exe` });
    await settle();
    c.body.end();
    await settle();
    c.send({ op: "cancel", key: "i" });
    finish({ exit: 0 });
    await settle();
    assert.deepEqual(repliesOf(c.page).at(-1), { op: "state", key: "i", state: "installed", path: "" });
  });

  test("refuses addresses that are not https on the platform's domain, before any job", async () => {
    const refused = [`http://app.${domain}/f/a.exe`, `https://app.${domain}:8443/f/a.exe`, "https://evil.example/a.exe",
      `https://app.${domain}.evil.example/a.exe`, `https://evil${domain}/a.exe`, `https://user@app.${domain}/a.exe`,
      `https://a_b.${domain}/a.exe`, `https://app.${domain}.`, "ftp://x/a.exe", "http://[::1]/a.exe"];
    for (const url of refused) {
      const c = catalogue();
      c.send({ op: "install", key: "r", url });
      await settle();
      assert.deepEqual(repliesOf(c.page), [{ op: "state", key: "r", state: "failed", reason: "not a Kavro address" }], url);
      assert.equal(c.fetches.length, 0, url);
      assert.deepEqual(c.calls, [], `${url}: no job, so no cancel either`);
    }
    const accepted = [`https://${domain}/a.exe`, `https://deep.sub.${domain}/a.exe`,
      `HTTPS://APP.${domain.toUpperCase()}/a.exe`, `https://app.${domain}`,
      `https://app.${domain}:443/a.exe`, "/relative.exe", "relative.exe"];
    for (const url of accepted) {
      const c = catalogue();
      c.send({ op: "install", key: "r", url });
      await settle();
      assert.equal(c.fetches.length, 1, url);
    }
    const fromOther = catalogue({ href: `https://evil.example/app/korvan-desktop` });
    fromOther.page.posted.length = 0;
    fromOther.send({ op: "install", key: "r", url: "/a.exe" });
    await settle();
    assert.equal(fromOther.fetches.length, 0, "a relative address on a foreign page");
  });

  test("file names: the last segment before the query, percent-decoded, or the key with .exe", async () => {
    const cases = [
      [`${host}/f/`, "k1.exe"],
      [`${host}/f/?name=x.exe`, "k1.exe"],
      [`${host}/f/%D8%A2%D9%BE.exe`, "آپ.exe"],
      [`${host}/a/b/c.msi?x=/y/z`, "c.msi"],
    ];
    for (const [url, filename] of cases) {
      const c = catalogue();
      c.send({ op: "install", key: "k1", url });
      await settle();
      assert.equal(c.calls[0].args.filename, filename, url);
    }
  });

  test("a last segment that is not valid percent-encoding ends the job failed, and unregisters it", async () => {
    const c = catalogue();
    c.send({ op: "install", key: "bad", url: `${host}/f/%E0%A4%A.exe` });
    await settle();
    let message;
    try {
      decodeURIComponent("%E0%A4%A.exe");
    } catch (error) {
      message = error.message;
    }
    assert.deepEqual(repliesOf(c.page), [{ op: "state", key: "bad", state: "failed", reason: message }]);
    assert.equal(c.fetches.length, 0);
    assert.deepEqual(c.commands(), ["kavro_korvan_cancel"]);
    c.send({ op: "cancel", key: "bad" });
    await settle();
    assert.equal(c.page.posted.length, 1, "nothing under the key any more");
  });

  test("failures end the job failed with their reason, and ask the shell to cancel without waiting", async () => {
    const rejecting = (text) => () => { throw text; };
    const cases = [
      [{ status: 404 }, "download 404"],
      [{ status: 199 }, "download 199"],
      [{ status: 300 }, "download 300"],
      [{ noBody: true }, "download 200"],
      [{ fetchFails: new TypeError("Load failed") }, "Load failed"],
      [{ answers: { kavro_korvan_begin: rejecting("unsupported installer kind") } }, "unsupported installer kind"],
      [{ answers: { kavro_korvan_chunk: rejecting("bad base64") } }, "bad base64"],
      [{ answers: { kavro_korvan_install: rejecting("incomplete download") } }, "incomplete download"],
      [{ answers: { kavro_korvan_cancel: rejecting("state poisoned"), kavro_korvan_install: rejecting("state poisoned") } },
        "state poisoned"],
    ];
    for (const [options, reason] of cases) {
      const c = catalogue(options);
      c.send({ op: "install", key: "x", url: `${host}/f/x.exe` });
      await settle();
      c.body.push(new Uint8Array(10));
      c.body.end();
      await settle();
      assert.deepEqual(repliesOf(c.page).at(-1), { op: "state", key: "x", state: "failed", reason }, reason);
      assert.equal(c.commands().at(-1), "kavro_korvan_cancel", reason);
      assert.deepEqual(plain(c.calls.at(-1).args), {});
    }
  });

  test("a second job under the same key replaces the first; the first's end leaves the second cancellable", async () => {
    const c = catalogue();
    const second = new FeedBody();
    let fetched = 0;
    const firstFetch = c.page.window.fetch;
    c.page.window.fetch = (url, init) => {
      if (fetched++ === 0) return firstFetch(url, init);
      init.signal.addEventListener("abort", () => second.fail(new DOMException("aborted", "AbortError")));
      return Promise.resolve({ status: 200, headers: { get: () => null }, body: second });
    };
    c.send({ op: "install", key: "same", url: `${host}/f/one.exe` });
    await settle();
    c.send({ op: "install", key: "same", url: `${host}/f/two.exe` });
    await settle();
    c.body.end();
    await settle();
    assert.equal(repliesOf(c.page).filter((r) => r.state === "installed").length, 1, "the first ended");
    c.send({ op: "cancel", key: "same" });
    await settle();
    assert.deepEqual(repliesOf(c.page).at(-1), { op: "state", key: "same", state: "cancelled", reason: "aborted" });
  });
});
