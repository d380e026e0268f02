// The page's frame against the desktop's, in one run: the benchmark built for the desktop
// (one thread), the same built for the page under node, and in headless Chromium with a real
// canvas. Prints each build's times and the ratios the page is held to: its frame pass within
// 2x of the desktop's, and its whole frame (picture to canvas) within 1.5x of its frame pass;
// and, for the record, the page's import of a model from its mesh stream against the desktop's.
//   node web/bench.mjs DESKTOP_BENCH PAGE_BENCH.wasm PAGE_FOLDER
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { makeTree, runProgram } from './zolt_runtime.js';
import { nodeHost } from './node_run.js';

const [desktopBench, built, pageFolder] = process.argv.slice(2);
// Asyncified as the page's program is.
const pageBench = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zolt-bench-')), 'bench.wasm');
execFileSync('bash', [new URL('asyncify', import.meta.url).pathname, built, pageBench]);

function parse(text) {
  const values = {};
  for (const line of text.trim().split('\n')) {
    const [name, value] = line.split(' ');
    values[name] = Number(value);
  }
  return values;
}

async function underNode() {
  const lines = [];
  const frame = new Uint8ClampedArray(320 * 200 * 4); // the ImageData the page fills
  const host = nodeHost({ present: (rgba) => frame.set(rgba), out: (line) => lines.push(line) });
  const module = await WebAssembly.compile(fs.readFileSync(pageBench));
  await runProgram(module, { args: [], env: [], root: makeTree({}), host });
  return parse(lines.join('\n'));
}

async function inChromium() {
  const { serve } = await import('../tests/web/serve.mjs');
  const { launch } = await import('../tests/web/browser.mjs');
  const page = `<!doctype html><canvas id="c" width="320" height="200"></canvas>
<script type="importmap">{ "imports": { "@bjorn3/browser_wasi_shim": "./lib/browser_wasi_shim/index.js" } }</script>
<script type="module">
import { makeTree, runProgram } from './zolt_runtime.js';
const context = document.getElementById('c').getContext('2d');
const frame = context.createImageData(320, 200);
const lines = [];
const host = { present(rgba) { frame.data.set(rgba); context.putImageData(frame, 0, 0); },
  display() {}, nextEvent: () => null, now: () => performance.now(), schedule: (f, ms) => setTimeout(f, ms),
  out: (l) => lines.push(l), err: (l) => lines.push(l) };
const module = await WebAssembly.compileStreaming(fetch('bench.wasm'));
await runProgram(module, { args: [], env: [], root: makeTree({}), host });
document.body.dataset.result = lines.join('\\n');
</script>`;
  const server = await serve(pageFolder, { '/bench.html': page, '/bench.wasm': fs.readFileSync(pageBench) });
  const browser = await launch();
  try {
    const tab = await browser.context.newPage();
    await tab.goto(server.url + 'bench.html');
    await tab.waitForSelector('body[data-result]', { timeout: 300000 });
    return parse(await tab.getAttribute('body', 'data-result'));
  } finally {
    await browser.close();
    await server.close();
  }
}

const desktop = parse(execFileSync(desktopBench, { encoding: 'utf8' }));
const node = await underNode();
const chromium = await inChromium();
const MODES = ['Lambert', 'Gouraud', 'Phong'];
console.log(`frame of a ${desktop.polygons}-triangle torus, microseconds (fastest batch of 40 frames)`);
console.log('shading   desktop  node pass  node/desktop  chromium pass  chromium whole  whole/pass');
let worst = 0, worstWhole = 0;
for (let m = 0; m < 3; ++m) {
  const d = desktop[`frame_pass_${m}`], n = node[`frame_pass_${m}`];
  const p = chromium[`frame_pass_${m}`], w = chromium[`whole_frame_${m}`];
  worst = Math.max(worst, n / d, p / d);
  worstWhole = Math.max(worstWhole, w / p, node[`whole_frame_${m}`] / n);
  console.log(`${MODES[m].padEnd(9)} ${d.toFixed(0).padStart(7)} ${n.toFixed(0).padStart(10)} ${(n / d).toFixed(2).padStart(13)}`
    + ` ${p.toFixed(0).padStart(14)} ${w.toFixed(0).padStart(15)} ${(w / p).toFixed(2).padStart(11)}`);
}
console.log(`import of a ${desktop.import_triangles}-triangle model from its mesh stream, microseconds:`
  + ` desktop ${desktop.import_stream.toFixed(0)}, node ${node.import_stream.toFixed(0)}`
  + ` (${(node.import_stream / desktop.import_stream).toFixed(2)}x), chromium ${chromium.import_stream.toFixed(0)}`
  + ` (${(chromium.import_stream / desktop.import_stream).toFixed(2)}x)`);
console.log(`page_over_desktop ${worst.toFixed(2)} (at most 2)`);
console.log(`whole_over_pass ${worstWhole.toFixed(2)} (at most 1.5)`);
if (worst > 2 || worstWhole > 1.5) process.exitCode = 1;
