// What the whole-program benchmarks share: the processes and resident memory of a program under measurement,
// read from /proc, and the median of a run's figures.
import fs from "node:fs";

// Every process below `pid`, children first found through each of its threads.
export function descendants(pid) {
  const found = [];
  let tasks = [];
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return found;
  }
  for (const task of tasks) {
    let text = "";
    try {
      text = fs.readFileSync(`/proc/${pid}/task/${task}/children`, "utf8");
    } catch {
      continue;
    }
    for (const child of text.split(" ").filter((s) => s !== "")) found.push(Number(child), ...descendants(child));
  }
  return found;
}

// Resident and peak resident memory (VmRSS, VmHWM) of the UI process and of its web process, in KiB.
export function memory(pid) {
  const status = (each) => {
    const text = fs.readFileSync(`/proc/${each}/status`, "utf8");
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(text)[1]);
    return { name: /^Name:\s+(.*)$/m.exec(text)[1], rss: field("VmRSS"), peak: field("VmHWM") };
  };
  const web = descendants(pid).map((each) => {
    try {
      return status(each);
    } catch {
      return null;
    }
  }).filter((s) => s && s.name.startsWith("WebKitWebProces"));
  if (web.length !== 1) throw new Error(`expected one web process, found ${web.length}`);
  return { ui: status(pid), web: web[0] };
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
