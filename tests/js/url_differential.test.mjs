// Runs url_probe against node's WHATWG URL on deterministic mutations of the WPT URL inputs and fails on
// any difference. KAVRO_URL_PROBE names the probe, KAVRO_URLTESTDATA the WPT data file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';

const probePath = process.env.KAVRO_URL_PROBE;
const dataPath = process.env.KAVRO_URLTESTDATA;
const components = ['href', 'origin', 'protocol', 'username', 'password', 'host', 'hostname', 'port',
  'pathname', 'search', 'hash'];

// Characters and short runs that steer the parser into its edge cases.
const alphabet = [
  '/', '\\', '.', '%', '@', ':', '[', ']', '#', '?', '\t', '\n', ' ', '0', '1', '7', '9', 'x', 'X', 'A', 'Z',
  '-', '~', '^', '|', '{', '`', "'", '"', '<', '>', '&', '=', '+', '\u0000', '\u001f', '\u007f',
  '%2e', '%2E', '%41', '%00', '%zz', '..', '//', '::', '0x', '0X', '255', '256', '4294967295', '[::1]',
  '[1:2::3]', '::ffff:1.2.3.4', 'C:', 'c|', 'xn--', 'xn--nxa', 'localhost', 'file:', 'http:', 'sc:',
  'ß', 'é', 'ñ', '你', 'ﬃ', 'Ⅷ', '０', '．', '。', 'Ｘ', '💩', '\u200d', '\u200c', '\u00ad', '\u0301',
  '\u0627', '\u05d0', '\ufffd', '\ufeff', '\ud800', '\u3000',
];

function mulberry32(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function mutate(input, random) {
  const pick = (n) => Math.floor(random() * n);
  const token = () => alphabet[pick(alphabet.length)];
  let text = input;
  const operations = 1 + pick(3);
  for (let i = 0; i < operations; ++i) {
    const at = pick(text.length + 1);
    switch (pick(5)) {
      case 0: text = text.slice(0, at) + token() + text.slice(at); break;
      case 1: text = text.slice(0, at) + text.slice(at + 1 + pick(3)); break;
      case 2: text = text.slice(0, at) + token() + text.slice(at + 1); break;
      case 3: text = text.slice(0, at) + text.slice(at, at + 1 + pick(6)).toUpperCase() + text.slice(at + 7); break;
      default: text = text.slice(0, at) + text.slice(at, at + 1 + pick(8)) + text.slice(at); break;
    }
  }
  return text;
}

function generateCases(entries) {
  const bases = [...new Set(entries.map((e) => e.base).filter((b) => b !== null))];
  bases.push('file:///C:/a/b', 'file://host/share/x', 'sc://h/p/q', 'sc:opaque', 'about:blank',
    'https://user:pw@example.com:8080/a/b?c#d', 'http://[::1]/x', 'http://1.2.3.4/');
  const random = mulberry32(20240607);
  const seen = new Set();
  const cases = [];
  const add = (input, base) => {
    const key = JSON.stringify([input, base]);
    if (seen.has(key)) return;
    seen.add(key);
    cases.push({ input, base });
  };
  for (const entry of entries) add(entry.input, entry.base);
  for (const entry of entries) {
    for (let i = 0; i < 8; ++i) {
      const choice = random();
      const base = choice < 0.5 ? entry.base : choice < 0.75 ? null : bases[Math.floor(random() * bases.length)];
      add(mutate(entry.input, random), base);
    }
  }
  return cases;
}

// Node 20's URL (ada 2.9.2) passes the WPT data but lags the URL Standard on a few input classes that the
// mutations reach. For those the Standard's answer is used in place of node's, so the probe is still checked.
//
// 1. A relative input that contains '#' but does not start with it, against a base with an opaque path
//    ("a#x" against "sc:sd"): the no-scheme state fails for any first code point other than '#'; node
//    resolves it instead.
function hasOpaquePath(text) {
  try {
    const url = new URL(text);
    return !url.href.slice(url.protocol.length).startsWith('/');
  } catch {
    return false;
  }
}

function standardFailsWhereNodeParses({ input, base }) {
  if (base === null || !hasOpaquePath(base)) return false;
  const cleaned = input.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
  return !/^[A-Za-z][A-Za-z0-9+.-]*:/.test(cleaned) && !cleaned.startsWith('#');
}

// 2. Exact generated inputs where node is wrong, with the Standard's answer:
//    - a dot segment after a segment that starts with '.': node keeps "/." and "/.." unresolved;
//    - "x:/..": the double-dot segment at the end leaves the path [""], so the pathname is "/", not "";
//    - a label mixing Latin and Arabic letters breaks the Bidi rule (UTS #46 CheckBidi); ada 2.9.2 lacks
//      that check (fixed later in ada's IDNA code).
const nodeDeviations = [
  { input: 'http://example.com/foo/.oo/.', base: 'about:blank',
    standard: { href: 'http://example.com/foo/.oo/', pathname: '/foo/.oo/' } },
  { input: 'http://example.com/foo/.ar/../ton', base: 'about:blank',
    standard: { href: 'http://example.com/foo/ton', pathname: '/foo/ton' } },
  { input: 'abou9:/..', base: 'about:blank', standard: { href: 'abou9:/', pathname: '/' } },
  { input: 'https://fA\u0627.EXPl', base: 'about:blank', standard: { failure: true } },
];

function expectedAnswer(c) {
  const fromNode = nodeParse(c);
  const deviation = nodeDeviations.find((d) => d.input === c.input && d.base === c.base);
  if (deviation) return deviation.standard.failure ? { failure: true } : { ...fromNode, ...deviation.standard };
  if (!fromNode.failure && standardFailsWhereNodeParses(c)) return { failure: true };
  return fromNode;
}

function nodeParse({ input, base }) {
  let url;
  try {
    url = base === null ? new URL(input) : new URL(input, base);
  } catch {
    return { failure: true };
  }
  return Object.fromEntries(components.map((name) => [name, url[name]]));
}

test('url_probe agrees with node URL on mutated WPT inputs', () => {
  assert.ok(probePath, 'KAVRO_URL_PROBE is not set');
  assert.ok(dataPath, 'KAVRO_URLTESTDATA is not set');
  const entries = JSON.parse(fs.readFileSync(dataPath, 'utf8')).filter((e) => typeof e === 'object');
  const cases = generateCases(entries);
  for (const d of nodeDeviations) {
    assert.ok(cases.some((c) => c.input === d.input && c.base === d.base),
      `listed node deviation is no longer generated: ${JSON.stringify(d.input)}`);
  }
  const run = spawnSync(probePath, [], {
    input: cases.map((c) => JSON.stringify(c)).join('\n') + '\n',
    encoding: 'utf8',
    maxBuffer: 256 * 1024 * 1024,
  });
  assert.equal(run.status, 0, `url_probe failed: ${run.stderr}`);
  const answers = run.stdout.split('\n').filter((line) => line !== '').map((line) => JSON.parse(line));
  assert.equal(answers.length, cases.length, 'url_probe gave one answer per input');
  const differences = [];
  cases.forEach((c, i) => {
    const expected = expectedAnswer(c);
    try {
      assert.deepStrictEqual(answers[i], expected);
    } catch {
      differences.push({ input: c.input, base: c.base, node: expected, probe: answers[i] });
    }
  });
  const shown = differences.slice(0, Number(process.env.KAVRO_SHOW || 40)).map((d) => JSON.stringify(d)).join('\n');
  assert.equal(differences.length, 0, `${differences.length} of ${cases.length} inputs differ:\n${shown}`);
});
