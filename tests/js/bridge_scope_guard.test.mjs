// The scope guard: the pure target function, and the guard in a document with its loop breaker.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { domain, openPage, otherWindow, Storage } from "./bridge_harness.mjs";

const host = `https://app.${domain}`;
const start = `${host}/app/time-marvo?standalone=1&sv=1.0.0.9`;
const scopeTarget = openPage(`${host}/app/time-marvo`, {}).window.__kvScopeTarget;

describe("scopeTarget", () => {
  const cases = [
    // [here, referrer, answer, what]
    [`${host}/`, "", start, "the launcher root"],
    [host, "", start, "the root without its slash"],
    [`${host}/index.html`, "", start, "index.html"],
    [`${host}/index.htm`, "", start, "index.htm"],
    [`${host}/home`, "", start, "home"],
    [`${host}/?other=1#top`, "", start, "a launcher page with another parameter"],
    [`${host}/home/`, "", "", "home with a slash is no launcher entry"],
    [`${host}/HOME`, "", "", "paths compare exactly"],
    [`https://www.${domain}/`, "", "", "another host"],
    [`${host}:8443/`, "", "", "another port"],
    [`http://app.${domain}/`, "", "", "plain http"],
    [`${host}/app/time-marvo`, "", "", "the own panel"],
    [`${host}/app/time-marvo/settings/x`, "", "", "below the own panel"],
    [`${host}/app/time-marvo?x=1`, `${host}/`, "", "the own panel, even from the launcher"],
    [`${host}/app/time-marvo-old`, "", "", "another page, not from the launcher"],
    [`${host}/app/time-marvo-old`, `${host}/`, start, "another page from the launcher root"],
    [`${host}/some/page`, `${host}/home`, start, "another page from the launcher's home"],
    [`${host}/some/page`, `${host}/home?x=1`, start, "the referrer's query does not matter"],
    [`${host}/some/page`, `https://www.${domain}/`, "", "a launcher page of another host"],
    [`${host}/some/page`, `${host}/app/other`, "", "a referrer that is no launcher page"],
    [`${host}/some/page`, "not an address", "", "an unreadable referrer"],
    [`${host}/`, "not an address", start, "the referrer is not needed on a launcher page"],
    ["not an address", "", "", "an unreadable here"],
  ];
  for (const keep of ["auth", "next", "redirect", "share", "kavro_sso", "signin", "login", "ticket"]) {
    cases.push([`${host}/?${keep}`, "", "", `${keep}, present without a value`]);
    cases.push([`${host}/index.html?a=1&${keep}=x`, `${host}/`, "", `${keep} with a value`]);
  }
  cases.push([`${host}/?Auth=1`, "", start, "parameter names compare exactly"]);

  for (const [here, referrer, answer, what] of cases) {
    test(what, () => assert.equal(scopeTarget(start, here, referrer), answer));
  }

  test("starts that are not panel pages, and the browser panel, are left alone", () => {
    for (const panel of [`${host}/`, `${host}/app/`, `${host}/app`, `${host}/apps/time-marvo`, `${host}/other/x`,
      `${host}/app/browser`, `${host}/app/browser/tab?x=1`, "not an address", ""]) {
      assert.equal(scopeTarget(panel, `${host}/`, ""), "", panel);
    }
    assert.equal(scopeTarget(`${host}/app/browsers`, `${host}/`, ""), `${host}/app/browsers`);
  });

  test("answers the start address in its normalised form", () => {
    assert.equal(scopeTarget(`HTTPS://APP.${domain.toUpperCase()}:443/app/x/../time-marvo?a=b c`, `${host}/`, ""),
      `${host}/app/time-marvo?a=b%20c`);
  });

  test("opaque origins are never the same origin", () => {
    assert.equal(scopeTarget("data:text/html,/app/x", "data:text/html,/", ""), "");
  });
});

describe("the guard in a document", () => {
  const now = 1_700_000_000_000;
  const stored = (page) => page.window.sessionStorage.items.get("kavro.scope.bounce");

  test("sends a launcher page back to the panel, counting the bounce in session storage", () => {
    const page = openPage(`${host}/`, { panelUrl: start, now });
    assert.deepEqual(page.replaced, [start]);
    assert.equal(stored(page), JSON.stringify({ n: 1, t: now }));
    assert.equal(page.window.__KV_SCOPE_GUARD__, true);
    page.run();
    assert.equal(page.replaced.length, 1, "the guard acts once per document");
  });

  test("does nothing in a frame, without a panel address, or where the target is empty", () => {
    const frame = openPage(`${host}/`, { panelUrl: start, top: otherWindow() });
    assert.deepEqual(frame.replaced, []);
    assert.equal(typeof frame.window.__kvScopeTarget, "function", "the function is there in frames too");
    for (const panelUrl of [undefined, "", 5, null]) {
      assert.deepEqual(openPage(`${host}/`, { panelUrl }).replaced, [], String(panelUrl));
    }
    assert.deepEqual(openPage(`${host}/app/time-marvo/x`, { panelUrl: start }).replaced, []);
    assert.deepEqual(openPage(`${host}/other`, { panelUrl: start, referrer: `${host}/` }).replaced, [start]);
    assert.deepEqual(openPage(`${host}/other`, { panelUrl: start, referrerThrows: true }).replaced, []);
  });

  test("a fourth bounce within 15 s of the previous one is suppressed; after 15 s the count starts again", () => {
    const storage = new Storage();
    const visit = (at) => openPage(`${host}/`, { panelUrl: start, storage, now: at }).replaced.length === 1;
    assert.deepEqual([visit(now), visit(now + 5000), visit(now + 10000)], [true, true, true]);
    assert.equal(visit(now + 24_999), false, "14.999 s after the third");
    assert.equal(storage.items.get("kavro.scope.bounce"), JSON.stringify({ n: 3, t: now + 10000 }));
    assert.equal(visit(now + 25_000), true, "15 s after the third");
    assert.equal(storage.items.get("kavro.scope.bounce"), JSON.stringify({ n: 1, t: now + 25_000 }));
  });

  test("reads the stored count only from an object with a recent numeric t and a numeric n", () => {
    const cases = [
      [{ n: 2, t: now - 100 }, 3],
      [{ n: 2.9, t: now }, 3],
      [{ n: 3, t: now }, null],
      [{ n: 7, t: now + 60_000 }, null],
      [{ n: -4, t: now }, -3],
      [{ n: "2", t: now }, 1],
      [{ n: 2, t: String(now) }, 1],
      [{ n: 2 }, 1],
      [{ n: 5, t: now - 15_000 }, 1],
      [[2], 1],
      [5, 1],
      [null, 1],
    ];
    for (const [value, next] of cases) {
      const storage = new Storage();
      storage.items.set("kavro.scope.bounce", JSON.stringify(value));
      const page = openPage(`${host}/`, { panelUrl: start, storage, now });
      assert.deepEqual(page.replaced, next === null ? [] : [start], JSON.stringify(value));
      if (next !== null) assert.equal(JSON.parse(stored(page)).n, next, JSON.stringify(value));
    }
  });

  test("without usable session storage the count rides in kvb, and the third bounce is suppressed", () => {
    const storage = () => new Storage({ throws: true });
    const cases = [
      [`${host}/`, `${start}&kvb=1`],
      [`${host}/?kvb=1`, `${start}&kvb=2`],
      [`${host}/?a=1&kvb=1&kvb=7`, `${start}&kvb=2`],
      [`${host}/?kvb=2`, null],
      [`${host}/?kvb=15x`, null],
      [`${host}/?xkvb=5`, `${start}&kvb=1`],
      [`${host}/?kvb=abc`, `${start}&kvb=1`],
    ];
    for (const [here, target] of cases) {
      const page = openPage(here, { panelUrl: start, storage: storage() });
      assert.deepEqual(page.replaced, target === null ? [] : [target], here);
    }
    const withKvb = openPage(`${host}/?kvb=1`, { panelUrl: `${host}/app/x?kvb=9&y=1`, storage: storage() });
    assert.deepEqual(withKvb.replaced, [`${host}/app/x?kvb=2&y=1`], "one kvb, replaced in place");
  });

  test("a stored value that does not parse counts as unusable storage", () => {
    const storage = new Storage();
    storage.items.set("kavro.scope.bounce", "{broken");
    assert.deepEqual(openPage(`${host}/`, { panelUrl: start, storage }).replaced, [`${start}&kvb=1`]);
  });

  test("a navigation that throws ends the guard silently", () => {
    assert.doesNotThrow(() => openPage(`${host}/`, { panelUrl: start, replaceThrows: true }));
    assert.doesNotThrow(() =>
      openPage(`${host}/`, { panelUrl: start, replaceThrows: true, storage: new Storage({ throws: true }) }));
  });
});
