// Compares the gate's decisions for remote pages with the urlpattern-polyfill package: a page in the window
// "main" may call a granted command exactly when one of the three completed remote patterns matches its URL.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { URLPattern } from "urlpattern-polyfill";

const probe = process.env.ACL_PROBE;
const webOrigin = process.env.KAVRO_WEB_ORIGIN ?? "https://app.kavro.ir";
const secondOrigin = process.env.KAVRO_SECOND_ORIGIN ?? "https://www.kavro.ir";
const domain = process.env.KAVRO_PLATFORM_DOMAIN ?? "kavro.ir";

// The constructor string, completed: the default port only when a host is given without one, and any
// pathname, search and hash when they are absent, empty or (pathname) "/".
function completed(text) {
  const parsed = new URLPattern(text);
  const any = (value, empties) => (empties.includes(value) ? "*" : value);
  return new URLPattern({
    protocol: parsed.protocol,
    username: parsed.username,
    password: parsed.password,
    hostname: parsed.hostname,
    port: parsed.port,
    pathname: any(parsed.pathname, ["", "/"]),
    search: any(parsed.search, [""]),
    hash: any(parsed.hash, [""]),
  });
}

const patterns = [webOrigin, secondOrigin, `https://*.${domain}`].map(completed);

function corpus() {
  const hosts = [
    "app.kavro.ir", "www.kavro.ir", "APP.KAVRO.IR", "WwW.Kavro.Ir", "kavro.ir", "KAVRO.IR", "a.kavro.ir",
    "a.b.c.d.kavro.ir", "deep.sub.app.kavro.ir", "app.kavro.ir.", "kavro.ir.", ".kavro.ir", "app..kavro.ir",
    "app.kavro.ir.evil.com", "evil.com/.kavro.ir", "evil.com/.kavro.ir/", "evil.com?.kavro.ir",
    "evil.com#.kavro.ir", "evil.com\\.kavro.ir", "app.kavro.ir@evil.com", "evil.com@app.kavro.ir",
    "evilkavro.ir", "x-kavro.ir", "kavro.ir.evil", "app.kavro.iran", "app.kavro.i", "kavro.ir-app",
    "app-kavro.ir", "bücher.kavro.ir", "xn--bcher-kva.kavro.ir", "ａｐｐ.kavro.ir", "app。kavro。ir",
    "app.kavro．ir", "пример.kavro.ir", "app.xn--kavro-9ta.ir", "kavrö.ir", "app.kavrö.ir", "%61pp.kavro.ir",
    "app%2ekavro%2eir", "app.kavro.ir%2e", "127.0.0.1", "2130706433", "0x7f.1", "10.0.0.1.kavro.ir",
    "[::1]", "[::ffff:127.0.0.1]", "1.2.3.4", "kavro.ir.1", "app.kavro.ir:", "a_b.kavro.ir",
    "*.kavro.ir", "xkavro.ir", "ir", "",
  ];
  const schemes = ["https", "http", "wss", "HTTPS"];
  const ports = ["", ":443", ":0443", ":8443", ":80", ":444", ":65535"];
  const userinfo = ["", "u@", "u:p@", ":@"];
  const rests = ["/", "/app/time-marvo?standalone=1&sv=1.0.0.9", "?q#h", "/a/../b/%2e/c#frag"];
  const urls = [];
  for (const scheme of schemes) {
    for (const host of hosts) {
      for (const port of ports) {
        for (const user of userinfo) {
          for (const rest of rests) urls.push(`${scheme}://${user}${host}${port}${rest}`);
        }
      }
    }
  }
  urls.push(
    "https://app.kavro.ir", "https:app.kavro.ir", "https:/app.kavro.ir/", "https:\\\\app.kavro.ir\\",
    "  https://app.kavro.ir/  ", "file:///app.kavro.ir/",
    "blob:https://app.kavro.ir/uuid", "about:blank", "data:text/html,x", "javascript:alert(1)",
    "https://www.kavro.ir:443", "https://sub.kavro.ir:443/x?y#z", "not a url", "https://",
  );
  // Tabs and line feeds cannot travel in the probe's line format.
  return urls;
}

function polyfillAllows(url) {
  return patterns.some((pattern) => {
    try {
      return pattern.test(url);
    } catch {
      return false;
    }
  });
}

test("the gate decides remote pages as the URL Pattern standard does", { skip: !probe && "ACL_PROBE unset" }, () => {
  const urls = corpus();
  const input = urls.map((url) => `kavro_app_ready\tmain\tmain\t${url}\n`).join("");
  const run = spawnSync(probe, { input, encoding: "utf8", maxBuffer: 64 * 1024 * 1024 });
  assert.equal(run.status, 0, run.stderr);
  const answers = run.stdout.split("\n").filter((line) => line !== "");
  assert.equal(answers.length, urls.length);

  const differences = [];
  let allowed = 0;
  urls.forEach((url, i) => {
    const expected = polyfillAllows(url) ? "allow" : "deny";
    if (expected === "allow") allowed += 1;
    if (answers[i] !== expected) differences.push({ url, probe: answers[i], polyfill: expected });
  });
  assert.deepEqual(differences.slice(0, 40), []);
  // The corpus must exercise both answers.
  assert.ok(allowed > 100 && allowed < urls.length - 100, `allowed ${allowed} of ${urls.length}`);
});
