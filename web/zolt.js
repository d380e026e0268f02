// The page: ZOLT's program in a canvas. The query keys are the program's options
// (?fps=70&frames=300&framelog=1&input=FILE&nodemo=1&record=1&video=headless ...), the
// settings are kept in local storage, files dropped on the page (or opened with the
// button) open in the program as files dropped on the desktop's window do.
import { makeTree, readTreeFile, readTreeFolder, runProgram, writeTreeFile } from './zolt_runtime.js';

const SETTINGS_KEY = 'zolt.settings';
const DEMO_KEY = 'zolt.demo'; // a recording made in the page (?record=1), played from then on
const FILE_MAX = 256 * 1024 * 1024; // a dropped file the page reads into memory, at most
const MODEL_COMPANIONS = /\.(mtl|png|jpe?g|bmp|tga|bin|dds|ktx2?)$/i; // read with a model
const OBJECT_FILE = /\.(geo|gem)$/i;

const screen = document.getElementById('screen');
const stage = document.getElementById('stage');
const messages = document.getElementById('messages');
const stateLine = document.getElementById('state');
const picture = document.createElement('canvas');
picture.width = 320;
picture.height = 200;
const pictureContext = picture.getContext('2d');
const frame = pictureContext.createImageData(320, 200);
let screenContext = screen.getContext('2d');
let filter = 'sharp';
const events = [];
let root = null;
let running = false;
let screenshots = 0;

function say(text, error = false) {
  const p = document.createElement('p');
  p.textContent = text;
  if (error) p.className = 'error';
  messages.append(p);
}

// Settings: a JSON object in local storage; anything else there is said once and replaced.
function loadSettings() {
  const text = localStorage.getItem(SETTINGS_KEY);
  if (text === null) return {};
  try {
    const value = JSON.parse(text);
    if (value && typeof value === 'object' && !Array.isArray(value)) return value;
  } catch (error) { /* said below */ }
  say(`Local storage: the settings are damaged (${text.slice(0, 60)}); the defaults are used`, true);
  localStorage.removeItem(SETTINGS_KEY);
  return {};
}

function saveSetting(key, value) {
  const settings = loadSettings();
  settings[key] = value;
  localStorage.setItem(SETTINGS_KEY, JSON.stringify(settings));
}

// The picture at 4:3: sharp enlarges by whole factors first, then the browser scales smoothly.
function fitCanvas() {
  screen.classList.toggle('nearest', filter === 'nearest');
  const boxW = Math.min(stage.clientWidth, Math.floor((stage.clientHeight * 4) / 3));
  screen.style.width = `${boxW}px`;
  screen.style.height = `${Math.floor((boxW * 3) / 4)}px`;
  let w = 320, h = 200;
  if (filter === 'sharp') {
    const ratio = window.devicePixelRatio || 1;
    w = 320 * Math.max(1, Math.floor((screen.clientWidth * ratio) / 320));
    h = 200 * Math.max(1, Math.floor((screen.clientHeight * ratio) / 200));
  }
  if (screen.width !== w || screen.height !== h) {
    screen.width = w;
    screen.height = h;
    screenContext = screen.getContext('2d');
  }
  screenContext.imageSmoothingEnabled = false;
  screenContext.drawImage(picture, 0, 0, w, h);
}

function present(rgba) {
  frame.data.set(rgba);
  pictureContext.putImageData(frame, 0, 0);
  if (screen.width === 320 && screen.height === 200) screenContext.putImageData(frame, 0, 0);
  else screenContext.drawImage(picture, 0, 0, screen.width, screen.height);
}

const FILTERS = ['sharp', 'nearest', 'linear'];
function display(open, which) {
  filter = FILTERS[which] || 'sharp';
  document.getElementById('filter').value = filter;
  if (!open) pictureContext.clearRect(0, 0, 320, 200);
  fitCanvas();
}

// Keys by their place on the keyboard, named as the program's PC keys are: characters by
// their code, keys without one past 0x100 by their scan code.
const KEYS = {
  Escape: 27, Enter: 13, NumpadEnter: 13, Backspace: 8, Tab: 9,
  ArrowUp: 0x148, ArrowLeft: 0x14b, ArrowRight: 0x14d, ArrowDown: 0x150,
  Home: 0x147, End: 0x14f, PageUp: 0x149, PageDown: 0x151, Insert: 0x152, Delete: 0x153,
};
function portableKey(code) {
  if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3) + 32;
  if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
  const f = /^F([0-9]+)$/.exec(code);
  if (f && +f[1] >= 1 && +f[1] <= 10) return 0x100 + 58 + +f[1];
  return KEYS[code] || 0;
}

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen().catch((e) => say(`Fullscreen: ${e.message}`, true));
}

function toggleCapture() {
  if (document.pointerLockElement === screen) document.exitPointerLock();
  else Promise.resolve(screen.requestPointerLock()).catch((e) => say(`Mouse capture: ${e.message}`, true));
}

// F12 saves the picture as the desktop's screenshots show it: 1600x1200, every pixel 5x6.
function screenshot() {
  const shot = document.createElement('canvas');
  shot.width = 1600;
  shot.height = 1200;
  const c = shot.getContext('2d');
  c.imageSmoothingEnabled = false;
  c.drawImage(picture, 0, 0, 1600, 1200);
  shot.toBlob((blob) => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = `zolt_${String(++screenshots).padStart(4, '0')}.png`;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }, 'image/png');
}

function onKey(e) {
  if (!running || e.target.closest?.('#bar')) return; // the page's own controls keep their keys
  const ctrl = e.ctrlKey, alt = e.altKey && !e.getModifierState('AltGraph'), shift = e.shiftKey;
  if (e.code === 'F12' || (ctrl && !alt && e.code === 'F5')) return e.preventDefault(), e.repeat || screenshot();
  if (e.code === 'F11' || (alt && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
    return e.preventDefault(), e.repeat || toggleFullscreen();
  }
  if (ctrl && e.code === 'F10') return e.preventDefault(), e.repeat || toggleCapture();
  // Escape while the mouse is captured is the browser's: it lets the mouse go.
  if (e.code === 'Escape' && document.pointerLockElement) return;
  e.preventDefault();
  events.push({ kind: 1, a: portableKey(e.code), b: (shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0) });
  if (!ctrl && !alt && e.key.length === 1 && e.key.charCodeAt(0) >= 32 && e.key.charCodeAt(0) < 127) {
    events.push({ kind: 2, a: e.key.charCodeAt(0) });
  }
}

let buttons = 0;
function onPointer(e) {
  const r = screen.getBoundingClientRect();
  if ((e.buttons & 7) !== buttons) { // a second button pressed or let go while one is held
    buttons = e.buttons & 7;
    events.push({ kind: 5, a: buttons });
  }
  if (document.pointerLockElement === screen) {
    events.push({ kind: 4, a: e.movementX, b: e.movementY, c: Math.round(r.width), d: Math.round(r.height) });
  } else {
    events.push({ kind: 3, a: Math.floor(e.clientX - r.left), b: Math.floor(e.clientY - r.top),
      c: Math.round(r.width), d: Math.round(r.height) });
  }
}

// The wheel in notches, as the desktop's window counts them: a mouse's notch scrolls 100
// pixels (Chromium), 3 lines or a page; a touchpad's small steps add up to notches.
let wheelTurned = 0;
function onWheel(e) {
  e.preventDefault();
  if (!running) return;
  const notch = e.deltaMode === WheelEvent.DOM_DELTA_LINE ? 3 : e.deltaMode === WheelEvent.DOM_DELTA_PAGE ? 1 : 100;
  wheelTurned -= e.deltaY / notch; // the page scrolls down, towards the user, for a positive delta
  const notches = Math.trunc(wheelTurned);
  if (!notches) return;
  wheelTurned -= notches;
  events.push({ kind: 9, a: notches });
}

function onButtons(e) {
  e.preventDefault();
  stage.focus();
  if (e.type === 'pointerdown') screen.setPointerCapture(e.pointerId); // a release outside counts
  onPointer(e);
}

// The program's reads of models, each in an import worker of its own: the model's mesh
// stream, or a refusal saying why. A worker that has not answered in its time is stopped; so
// is one whose read the program gives up. A worker may be started ahead, so that the next
// read does not wait for the reader to load.
const reads = new Map(); // number -> { worker, timer, stream }
let nextRead = 1;
let spareWorker = null;
let keepReaderReady = false;

function takeWorker() {
  const worker = spareWorker || new Worker('import_worker.js');
  spareWorker = keepReaderReady ? new Worker('import_worker.js') : null;
  return worker;
}

function readModel(path, seconds) {
  const found = readTreeFolder(root, path);
  if (!found) return 0;
  // The files of the model's folder that it may name: its materials, textures and buffers.
  const files = [found.file, ...found.others.filter((f) => MODEL_COMPANIONS.test(f.name))];
  const limit = self.ZOLT_READER_SECONDS || seconds; // a test may ask for less
  const read = { worker: takeWorker(), timer: 0, stream: null };
  const end = (stream) => {
    clearTimeout(read.timer);
    read.worker.terminate();
    read.stream = stream;
  };
  read.timer = setTimeout(() => end(self.ZoltMeshStream.refusal(`the reader stopped after ${limit} s`)), limit * 1000);
  read.worker.onmessage = (event) => end(event.data.stream);
  read.worker.onerror = (event) => {
    event.preventDefault();
    end(self.ZoltMeshStream.refusal(`the reader failed: ${event.message || 'no reason given'}`));
  };
  read.worker.postMessage({ files: files.map((f) => ({ name: f.name, bytes: f.bytes })) });
  const number = nextRead++;
  reads.set(number, read);
  return number;
}

function forgetModel(number) {
  const read = reads.get(number);
  if (!read) return;
  clearTimeout(read.timer);
  read.worker.terminate();
  reads.delete(number);
}

function keepReader(keep) {
  keepReaderReady = keep;
  if (keep && !spareWorker) spareWorker = new Worker('import_worker.js');
  if (!keep && spareWorker) {
    spareWorker.terminate();
    spareWorker = null;
  }
}

// The file's own name, without folders, as the program lists it.
function dropName(name) {
  return name.replace(/^.*[\\/]/, '').replace(/\0/g, '') || 'dropped';
}

// Dropped files join the program's folder dropped/, and each model among them (not a file
// that only goes with one, a material library or a texture) opens as a file dropped on the
// desktop's window does.
async function openFiles(fileList) {
  if (!running) return;
  const names = [];
  for (const file of fileList) {
    if (file.size > FILE_MAX) {
      say(`${file.name}: ${Math.round(file.size / 1048576)} MB is more than the page reads (${FILE_MAX / 1048576} MB)`, true);
      continue;
    }
    try {
      const name = dropName(file.name);
      writeTreeFile(root, `dropped/${name}`, new Uint8Array(await file.arrayBuffer()));
      names.push(name);
    } catch (error) {
      say(`${file.name}: cannot be read (${error.message})`, true);
    }
  }
  for (const name of names) {
    if (OBJECT_FILE.test(name) || !MODEL_COMPANIONS.test(name)) events.push({ kind: 6, text: `dropped/${name}` });
  }
}

// The query keys as the program's arguments; ?input names a file beside the page, fetched
// into the program's folder.
async function programArguments(files) {
  const args = [];
  for (let [key, value] of new URLSearchParams(location.search)) {
    // ?up=+Z as typed: a query's + reads as a space, and no axis begins with one.
    if (key === 'up') value = value.replace(/^ /, '+');
    if (key !== 'input') {
      args.push(`${key}=${value}`);
      continue;
    }
    const url = new URL(value, location.href);
    if (url.origin !== location.origin) {
      say(`?input: expected a file beside the page, got "${value}"`, true);
    } else {
      const response = await fetch(url).catch(() => null);
      if (response && response.ok) files['input.txt'] = new Uint8Array(await response.arrayBuffer());
    }
    args.push(files['input.txt'] ? 'input=input.txt' : `input=${value}`);
  }
  return args;
}

function decodeDemo(text) {
  try {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  } catch (error) {
    say('Local storage: the recorded demo is damaged; the shipped one plays', true);
    localStorage.removeItem(DEMO_KEY);
    return null;
  }
}

// A recording made in this run is kept for the next ones, and offered as a download.
function keepRecording(shipped) {
  const demo = readTreeFile(root, 'DEMO.REC');
  if (!demo || (shipped && demo.length === shipped.length && demo.every((b, i) => b === shipped[i]))) return;
  let text = '';
  for (let i = 0; i < demo.length; i += 0x8000) text += String.fromCharCode(...demo.subarray(i, i + 0x8000));
  try {
    localStorage.setItem(DEMO_KEY, btoa(text));
    say('The recording is kept in this browser and plays from now on.');
  } catch (error) {
    say(`The recording is too large to keep here (${demo.length} bytes); download it below.`, true);
  }
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([demo]));
  a.download = 'DEMO.REC';
  a.textContent = 'Download DEMO.REC';
  messages.append(a);
}

async function start() {
  const settings = loadSettings();
  const env = [];
  for (const [key, variable] of [['fps', 'ZOLT_FPS'], ['filter', 'ZOLT_FILTER']]) {
    if (settings[key] !== undefined) env.push(`${variable}=${settings[key]}`);
  }
  for (const [id, key] of [['filter', 'filter'], ['fps', 'fps']]) {
    const select = document.getElementById(id);
    if (settings[key] !== undefined) select.value = String(settings[key]);
    select.addEventListener('change', () => {
      saveSetting(key, select.value);
      if (key === 'filter') display(true, FILTERS.indexOf(select.value));
      else say('The new frame rate applies from the next start (reload the page).');
    });
  }
  const manifest = await (await fetch('files.json')).json();
  const files = {};
  await Promise.all(manifest.map(async (name) => {
    files[name] = new Uint8Array(await (await fetch(name.split('/').map(encodeURIComponent).join('/'))).arrayBuffer());
  }));
  const shipped = files['DEMO.REC'];
  const kept = localStorage.getItem(DEMO_KEY);
  const own = kept ? decodeDemo(kept) : null;
  if (own) files['DEMO.REC'] = own;
  const args = await programArguments(files);
  root = makeTree(files);
  const module = await WebAssembly.compileStreaming(fetch('zolt.wasm'));
  const host = {
    present, display, nextEvent: () => events.shift() || null, now: () => performance.now(),
    schedule: (fn, ms) => setTimeout(fn, ms),
    out: (line) => line && say(line), err: (line) => say(line, true),
    title: (text) => { document.title = text; },
    // A read the page does not know (none is) answers an empty stream, which the program refuses.
    readModel, modelStream: (number) => (reads.has(number) ? reads.get(number).stream : new Uint8Array(0)),
    forgetModel,
    keepReaderReady: keepReader,
  };
  running = true;
  stateLine.textContent = 'Running';
  stage.focus();
  const status = await runProgram(module, { args, env, root, host });
  running = false;
  stateLine.textContent = `The run has ended (status ${status}); reload the page to start again.`;
  document.body.dataset.ended = String(status);
  const log = readTreeFile(root, 'framelog.txt');
  if (log) {
    const pre = document.getElementById('framelog');
    pre.textContent = new TextDecoder().decode(log);
    pre.hidden = false;
  }
  keepRecording(shipped);
}


window.addEventListener('keydown', onKey);
screen.addEventListener('pointermove', onPointer);
screen.addEventListener('pointerdown', onButtons);
screen.addEventListener('pointerup', onButtons);
screen.addEventListener('contextmenu', (e) => e.preventDefault());
screen.addEventListener('wheel', onWheel, { passive: false });
window.addEventListener('blur', () => { buttons = 0; events.push({ kind: 7 }); });
new ResizeObserver(fitCanvas).observe(stage);
document.addEventListener('fullscreenchange', fitCanvas);
document.addEventListener('pointerlockchange', () => events.push({ kind: 10, a: document.pointerLockElement === screen ? 1 : 0 }));
// A button does its work and gives the keys back to the viewer.
for (const [id, action] of [['fullscreen', toggleFullscreen], ['capture', toggleCapture], ['screenshot', screenshot]]) {
  document.getElementById(id).addEventListener('click', () => {
    action();
    stage.focus();
  });
}
document.getElementById('file').addEventListener('change', (e) => openFiles(e.target.files));
const hint = document.getElementById('drop-hint');
stage.addEventListener('dragover', (e) => { e.preventDefault(); hint.hidden = false; });
stage.addEventListener('dragleave', () => { hint.hidden = true; });
stage.addEventListener('drop', (e) => { e.preventDefault(); hint.hidden = true; openFiles(e.dataTransfer.files); });
start().catch((error) => {
  running = false;
  stateLine.textContent = 'The program could not start.';
  say(`ZOLT could not start: ${error.message}`, true);
});
