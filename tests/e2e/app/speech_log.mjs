// Reads what the stand-in spd-say of tests/fixtures/bin recorded: one entry per run, its process id and its
// arguments.
import fs from "node:fs";

export function speechRuns(file) {
  let text;
  try {
    text = fs.readFileSync(file, "utf8");
  } catch {
    return [];
  }
  const fields = text.split("\0");
  const runs = [];
  for (let i = 0; i + 1 < fields.length;) {
    const count = Number(fields[i + 1]);
    if (i + 2 + count > fields.length - 1) break;  // the last field is the empty text after the final NUL
    runs.push({ pid: Number(fields[i]), args: fields.slice(i + 2, i + 2 + count) });
    i += 2 + count;
  }
  return runs;
}
