// The program's run in a page (or under node): its files in memory through the WASI shim,
// and its waits made into turns of the event loop. The program is asyncified: when it
// calls zolt.sleep, its stack is saved (unwound) and _start returns; once the wait is over
// _start is called again and the stack is rebuilt (rewound) up to the call, which then
// returns as if it had slept.
import {
  WASI, WASIProcExit, File, Directory, OpenFile, PreopenDirectory, ConsoleStdout,
} from '@bjorn3/browser_wasi_shim';


// Builds the shim's folder tree from { 'geo/TORUS10M.GEO': Uint8Array, ... }.
export function makeTree(files) {
  const root = new Map();
  for (const [path, bytes] of Object.entries(files)) {
    const parts = path.split('/').filter((p) => p && p !== '.');
    let folder = root;
    for (const part of parts.slice(0, -1)) {
      if (!folder.has(part)) folder.set(part, new Directory(new Map()));
      folder = folder.get(part).contents;
    }
    folder.set(parts[parts.length - 1], new File(bytes));
  }
  return root;
}

// Reads a file of the tree back ('framelog.txt'); null when there is none.
export function readTreeFile(root, path) {
  let node = { contents: root };
  for (const part of path.split('/').filter(Boolean)) {
    if (!(node.contents instanceof Map) || !node.contents.has(part)) return null;
    node = node.contents.get(part);
  }
  return node instanceof File ? node.data : null;
}

// A file of the tree and the other files of its folder, for the model reader: { name, bytes }
// for the file at the absolute path ('/dropped/cube.obj') and each of the others; null when
// there is no such file.
export function readTreeFolder(root, path) {
  const parts = path.split('/').filter(Boolean);
  let folder = root;
  for (const part of parts.slice(0, -1)) {
    const next = folder.get(part);
    if (!(next instanceof Directory)) return null;
    folder = next.contents;
  }
  const name = parts[parts.length - 1];
  const file = folder.get(name);
  if (!(file instanceof File)) return null;
  const others = [];
  for (const [other, node] of folder) if (other !== name && node instanceof File) others.push({ name: other, bytes: node.data });
  return { file: { name, bytes: file.data }, others };
}

// Puts a file into the tree (a dropped file), making its folders.
export function writeTreeFile(root, path, bytes) {
  const parts = path.split('/').filter(Boolean);
  let folder = root;
  for (const part of parts.slice(0, -1)) {
    if (!folder.has(part)) folder.set(part, new Directory(new Map()));
    folder = folder.get(part).contents;
  }
  folder.set(parts[parts.length - 1], new File(bytes));
}

// Runs the program. host gives: present(rgba), display(open, filter), nextEvent() (an
// event { kind, a, b, c, d, text } or null), now() in ms, schedule(fn, ms), out(line) and
// err(line); a page also gives title(text) and the model reader: readModel(path, seconds)
// (a read's number, 0 without a reader), modelStream(read) (its mesh stream, null while it is
// read), forgetModel(read) (stops its worker) and keepReaderReady(keep). Resolves with the
// exit status.
export async function runProgram(module, { args, env, root, host }) {
  const fds = [
    new OpenFile(new File([])),
    ConsoleStdout.lineBuffered(host.out),
    ConsoleStdout.lineBuffered(host.err),
    new PreopenDirectory('/', root),
  ];
  const wasi = new WASI(['zolt', ...args], env, fds, { debug: !!host.debug });
  let instance = null;
  let rewinding = false;
  let waitMs = 0;
  let buffer = 0;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const readText = (at, size) => decoder.decode(new Uint8Array(memory(), at, size));

  const memory = () => instance.exports.memory.buffer;
  const zolt = {
    present(rgba) {
      host.present(new Uint8ClampedArray(memory(), rgba, 320 * 200 * 4));
    },
    display(open, filter) {
      host.display(open !== 0, filter);
    },
    // The program's own stack area: its first 8 bytes say where the saved part begins and ends.
    sleep(ms, stack, size) {
      const e = instance.exports;
      if (rewinding) {
        e.asyncify_stop_rewind();
        rewinding = false;
        return;
      }
      buffer = stack;
      new Int32Array(memory(), buffer, 2).set([buffer + 8, buffer + size]);
      waitMs = ms;
      e.asyncify_start_unwind(buffer);
    },
    now() {
      return host.now();
    },
    next_event(event, text, size) {
      const next = host.nextEvent();
      if (!next) return 0;
      new Int32Array(memory(), event, 5).set([next.kind, next.a | 0, next.b | 0, next.c | 0, next.d | 0]);
      const bytes = encoder.encode(next.text || '');
      const room = new Uint8Array(memory(), text, size);
      if (bytes.length >= size) room[0] = 0;
      else {
        room.set(bytes);
        room[bytes.length] = 0;
      }
      return 1;
    },
    title(at, size) {
      host.title?.(readText(at, size));
    },
    model_read(path, size, seconds) {
      return host.readModel ? host.readModel(readText(path, size), seconds) : 0;
    },
    model_size(read) {
      const stream = host.modelStream(read);
      return stream ? stream.length : -1;
    },
    model_take(read, out) {
      const stream = host.modelStream(read);
      new Uint8Array(memory(), out, stream.length).set(stream);
      host.forgetModel(read);
    },
    model_cancel(read) {
      host.forgetModel(read);
    },
    model_keep_ready(keep) {
      host.keepReaderReady?.(keep !== 0);
    },
  };
  instance = await WebAssembly.instantiate(module, {
    wasi_snapshot_preview1: wasi.wasiImport,
    zolt,
  });
  wasi.inst = instance;

  return new Promise((resolve, reject) => {
    const step = () => {
      const e = instance.exports;
      try {
        e._start();
      } catch (error) {
        if (error instanceof WASIProcExit) resolve(error.code);
        else reject(error);
        return;
      }
      if (e.asyncify_get_state() === 1) { // unwound: a wait
        e.asyncify_stop_unwind();
        host.schedule(() => {
          e.asyncify_start_rewind(buffer);
          rewinding = true;
          step();
        }, waitMs);
      } else {
        resolve(0);
      }
    };
    step();
  });
}
