// The page's program under node, without a page: the run folder's files in memory, the
// query keys as arguments. Prints the frame log (with framelog=1) when the run ends.
//   node node_run.js ZOLT.WASM RUN_FOLDER [key=value ...]
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { makeTree, readTreeFile, runProgram } from './zolt_runtime.js';

export function readFolder(folder, prefix = '', files = {}) {
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    const name = prefix + entry.name;
    if (entry.isDirectory()) readFolder(full, name + '/', files);
    else if (entry.isFile()) files[name] = new Uint8Array(fs.readFileSync(full));
  }
  return files;
}

export function nodeHost(extra = {}) {
  return {
    present() {},
    display() {},
    nextEvent: () => null,
    now: () => performance.now(),
    schedule: (fn, ms) => (ms > 0 ? setTimeout(fn, ms) : setImmediate(fn)),
    out: (line) => process.stdout.write(line + '\n'),
    err: (line) => process.stderr.write(line + '\n'),
    ...extra,
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [wasmPath, runFolder, ...args] = process.argv.slice(2);
  const module = await WebAssembly.compile(fs.readFileSync(wasmPath));
  const root = makeTree(readFolder(runFolder));
  const status = await runProgram(module, { args, env: [], root, host: nodeHost() });
  const log = readTreeFile(root, 'framelog.txt');
  if (log) process.stdout.write(new TextDecoder().decode(log));
  process.exitCode = status;
}
