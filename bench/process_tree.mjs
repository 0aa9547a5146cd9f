// The processes below one process, for the whole-program benchmarks (the engine's web and network processes
// run under the sandbox's bwrap, a few levels down).
import fs from "node:fs";

// The ids of every descendant of `pid`, read from /proc; none when it is gone.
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
