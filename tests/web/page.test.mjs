// The page in headless Chromium against the desktop's headless runs of the same frames: the
// shipped demo, a scripted right click, a real one, dropped files and models, the wheel, and
// bad input.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve } from './serve.mjs';
import { launch } from './browser.mjs';

const WEB = process.env.ZOLT_WEB_DIR;
const ZOLT = process.env.ZOLT_BIN;
const RUN = process.env.ZOLT_RUN_DIR;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zolt-web-test-'));

// The desktop's headless frame log of the same run, from the run folder.
function desktopLog(args, script) {
  const log = path.join(scratch, `desktop-${Math.random().toString(36).slice(2)}.txt`);
  const extra = [];
  if (script !== undefined) {
    const file = path.join(scratch, 'script.txt');
    fs.writeFileSync(file, script);
    extra.push('--input', file);
  }
  execFileSync(ZOLT, ['--video', 'headless', '--framelog', log, ...args, ...extra], {
    cwd: RUN, env: { ...process.env, XDG_DATA_HOME: path.join(scratch, 'none'), XDG_CONFIG_HOME: scratch },
    stdio: 'ignore',
  });
  return fs.readFileSync(log, 'utf8');
}

let server, browser;
const SCRIPT_RIGHT_CLICK = '3 mouse 0 320 100\n10 mouse 2 320 100\n12 mouse 0 320 100\n';
before(async () => {
  server = await serve(WEB, { '/tests/right-click.txt': SCRIPT_RIGHT_CLICK });
  browser = await launch();
});
after(async () => {
  await browser.close();
  await server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// Opens the page with the query, lets act run, and waits for the run to end: the frame log
// box, the message lines and the exit status.
async function runPage(query, act = async () => {}, init = undefined) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(() => localStorage.clear()); // each run starts as a first visit
  if (init) await page.addInitScript(init);
  await page.goto(server.url + query);
  await page.waitForSelector('#state:text("Running"), body[data-ended]', { timeout: 30000 });
  await act(page);
  await page.waitForSelector('body[data-ended]', { timeout: 60000 });
  const result = {
    page,
    status: Number(await page.getAttribute('body', 'data-ended')),
    log: await page.locator('#framelog').textContent(),
    messages: await page.locator('#messages').innerText(),
    errors,
  };
  return result;
}

function waitForLine(page, text) {
  return page.waitForFunction((t) => document.getElementById('messages').innerText.includes(t), text,
    { timeout: 20000 });
}

// Drops files on the page as a user does: [name, text or bytes] each.
function drop(page, files) {
  return page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const [name, content] of list) {
      transfer.items.add(new File([typeof content === 'string' ? content : new Uint8Array(content)], name));
    }
    document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, files.map(([name, content]) => [name, typeof content === 'string' ? content : [...content]]));
}

// Turns the wheel over the canvas: deltaY in the browser's units (deltaMode 0 pixels, 1 lines).
function wheel(page, deltaY, deltaMode = 0) {
  return page.evaluate(([y, mode]) => document.getElementById('screen').dispatchEvent(
    new WheelEvent('wheel', { deltaY: y, deltaMode: mode, bubbles: true, cancelable: true })), [deltaY, deltaMode]);
}

// The frames of a log whose camera distance differs from the frame before: where an object
// was placed or the wheel turned.
function cameraMoves(log) {
  const moves = [];
  let last = null;
  for (const line of log.trim().split('\n')) {
    const frame = /^(\d+) .* cam_z=(-?\d+)/.exec(line);
    if (!frame) continue; // a message box's picture
    if (last !== null && frame[2] !== last) moves.push(Number(frame[1]));
    last = frame[2];
  }
  return moves;
}

// A cube of triangles, its sides in two materials, as a model file and its material library.
const CUBE_OBJ = `mtllib cube.mtl
v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1
usemtl red
f 5 6 7\nf 5 7 8\nf 2 1 4\nf 2 4 3\nf 1 5 8\nf 1 8 4
usemtl blue
f 6 2 3\nf 6 3 7\nf 8 7 3\nf 8 3 4\nf 1 2 6\nf 1 6 5
`;
const CUBE_MTL = 'newmtl red\nKd 0.8 0.1 0.1\nnewmtl blue\nKd 0.1 0.2 0.9\n';

describe('the page shows what the desktop shows', () => {
  test('the shipped demo: the first 600 frames give the desktop\'s frame log byte for byte', async () => {
    const run = await runPage('?video=headless&frames=600&framelog=1');
    assert.equal(run.status, 0);
    assert.deepEqual(run.errors, []);
    assert.equal(run.log.split('\n').length, 601);
    assert.equal(run.log, desktopLog(['--frames', '600']));
    await run.page.close();
  });

  test('a scripted right click opens the menu, as on the desktop', async () => {
    const run = await runPage('?video=headless&nodemo=1&frames=40&framelog=1&input=tests/right-click.txt');
    assert.equal(run.status, 0);
    assert.equal(run.log, desktopLog(['--frames', '40', '--no-demo'], SCRIPT_RIGHT_CLICK));
    const menu = run.log.split('\n').filter((l) => / menu=[1-9]/.test(l));
    assert.ok(menu.length > 0, 'a frame shows the menu opening');
    await run.page.close();
  });

  test('a real right click on the canvas opens the menu', async () => {
    const run = await runPage('?nodemo=1&framelog=1', async (page) => {
      const box = await page.locator('#screen').boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.waitForTimeout(300);
      await page.mouse.down({ button: 'right' });
      await page.waitForTimeout(100);
      await page.mouse.up({ button: 'right' });
      await page.waitForTimeout(700);
      await page.screenshot({ path: path.join(process.env.ZOLT_SHOTS || scratch, 'menu.png') });
      await page.keyboard.press('Escape');
    });
    assert.equal(run.status, 0);
    const lines = run.log.trim().split('\n');
    const open = lines.filter((l) => / menu=[1-9]/.test(l));
    assert.ok(open.length > 0, 'the menu opened');
    // The pointer was at the picture's centre: x 320 of 640 halved, y 100.
    assert.ok(open.every((l) => l.includes('mode=0')));
    await run.page.close();
  });

  test('the page\'s title is the window\'s: the object shown, and a captured mouse', async () => {
    const titles = [];
    const run = await runPage('?nodemo=1', async (page) => {
      await page.waitForTimeout(300);
      titles.push(await page.title());
      await page.click('#capture');
      await page.waitForTimeout(300);
      titles.push(await page.title());
      await page.keyboard.press('Control+F10'); // the viewer has the keys again
      await page.waitForTimeout(300);
      titles.push(await page.title());
      await page.keyboard.press('Escape');
    });
    assert.equal(run.status, 0);
    assert.deepEqual(titles, ['ZOLT - TORUS10M.GEO', 'ZOLT - TORUS10M.GEO - mouse captured (Ctrl+F10 releases)',
      'ZOLT - TORUS10M.GEO']);
    await run.page.close();
  });

  test('a GEO file dropped on the page opens as on the desktop', async () => {
    const die = fs.readFileSync(path.join(RUN, 'geo', 'DIE.GEO'));
    const run = await runPage('?nodemo=1&framelog=1', async (page) => {
      await page.waitForTimeout(300);
      await drop(page, [['my die.GEO', die]]);
      await page.waitForTimeout(700);
      await page.screenshot({ path: path.join(process.env.ZOLT_SHOTS || scratch, 'dropped.png') });
      await page.keyboard.press('Escape');
    });
    assert.equal(run.status, 0);
    // The desktop's view of the same file dropped: its distance and its first picture.
    const desktop = desktopLog(['--frames', '3', '--no-demo'], `1 drop ${path.join(RUN, 'geo', 'DIE.GEO')}\n`);
    const opened = desktop.trim().split('\n')[2].split(' ');
    const lines = run.log.trim().split('\n');
    const camera = opened.find((f) => f.startsWith('cam_z='));
    assert.ok(lines.some((l) => l.includes(camera)), `the page's view moved to ${camera}`);
    assert.ok(!/cannot|damaged/i.test(run.messages), run.messages);
    await run.page.close();
  });
});

describe('models and the wheel show what the desktop shows', () => {
  test('a model dropped with its material, and the wheel turned, give the desktop\'s frames', async () => {
    const folder = path.join(scratch, 'cube');
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'cube.obj'), CUBE_OBJ);
    fs.writeFileSync(path.join(folder, 'cube.mtl'), CUBE_MTL);
    let title = '';
    const run = await runPage('?video=headless&nodemo=1&framelog=1', async (page) => {
      await page.waitForTimeout(300);
      await drop(page, [['cube.obj', CUBE_OBJ], ['cube.mtl', CUBE_MTL]]);
      await page.waitForFunction(() => document.title.includes('CUBE.OBJ'), null, { timeout: 20000 });
      title = await page.title();
      await page.screenshot({ path: path.join(process.env.ZOLT_SHOTS || scratch, 'model.png') });
      // A mouse's notch nearer, as lines, a touchpad's small steps adding up, and a notch back.
      for (const turn of [[-100], [-3, 1], [-25, 0, 4], [100]]) {
        const [deltaY, mode = 0, times = 1] = turn;
        for (let i = 0; i < times; ++i) await wheel(page, deltaY, mode);
        await page.waitForTimeout(200);
      }
      await page.keyboard.press('Escape');
    });
    assert.equal(run.status, 0);
    assert.deepEqual(run.errors, []);
    assert.equal(title, 'ZOLT - CUBE.OBJ (cube.obj)');
    const [dropped, ...turned] = cameraMoves(run.log);
    assert.equal(turned.length, 4, `the camera moved at ${cameraMoves(run.log)}`);
    const script = [`${dropped} drop ${path.join(folder, 'cube.obj')}`,
      ...turned.map((frame, i) => `${frame} wheel ${i < 3 ? 1 : -1}`)].join('\n') + '\n';
    const frames = Number(/(\d+) [^\n]*$/.exec(run.log.trim())[1]) + 1;
    assert.equal(run.log, desktopLog(['--frames', String(frames), '--no-demo'], script));
    await run.page.close();
  });
});

test('?record=1 records the demo as -record does, keeps it and offers it for download', async () => {
  const script = '0 mouse 0 400 60\n20 mouse 1 300 150\n40 mouse 0 200 100\n';
  const folder = path.join(scratch, 'record');
  fs.cpSync(RUN, folder, { recursive: true });
  fs.writeFileSync(path.join(scratch, 'moves.txt'), script);
  execFileSync(ZOLT, ['-record', '--video', 'headless', '--frames', '60', '--input', path.join(scratch, 'moves.txt')],
    { cwd: folder, stdio: 'ignore', env: { ...process.env, XDG_DATA_HOME: path.join(scratch, 'none') } });
  const desktop = fs.readFileSync(path.join(folder, 'DEMO.REC'));
  server.extra['/tests/moves.txt'] = script;
  const run = await runPage('?record=1&video=headless&frames=60&input=tests/moves.txt');
  assert.equal(run.status, 0);
  const kept = Buffer.from(await run.page.evaluate(() => localStorage.getItem('zolt.demo')), 'base64');
  assert.ok(kept.equals(desktop), 'the page recorded what the desktop records');
  assert.equal(await run.page.locator('#messages a[download="DEMO.REC"]').count(), 1);
  await run.page.close();
});

describe('bad input gets a clear message and the tab lives', () => {
  const cases = [
    ['?fps=abc', 2, '?fps: expected a whole number from 0 (unpaced) to 1000, got "abc"'],
    ['?frames=-1', 2, '?frames: expected a whole number from 0 to 4294967295, got "-1"'],
    ['?nodemo=yes', 2, '?nodemo: expected 0 or 1, got "yes"'],
    ['?warp=9', 2, '?warp: not an option of the page'],
    ['?up=+Q', 2, '?up: expected +X, -X, +Y, -Y, +Z or -Z, got "+Q"'],  // the + as typed
    ['?input=http://example.invalid/x.txt&frames=1', 1, '?input: expected a file beside the page'],
  ];
  for (const [query, status, line] of cases) {
    test(`${query} ends with one line`, async () => {
      const run = await runPage(query);
      assert.equal(run.status, status);
      assert.ok(run.messages.includes(line), run.messages);
      await run.page.close();
    });
  }

  test('junk settings in local storage are said once and the defaults used', async () => {
    const junk = () => localStorage.setItem('zolt.settings', '{"fps": "fast", "filter": "blur"');
    const run = await runPage('?video=headless&frames=2', async () => {}, junk);
    assert.equal(run.status, 0);
    assert.ok(run.messages.includes('Local storage: the settings are damaged'), run.messages);
    const values = () => localStorage.setItem('zolt.settings', '{"fps": "fast", "filter": "nearest"}');
    const second = await runPage('?video=headless&frames=2', async () => {}, values);
    assert.equal(second.status, 0);
    assert.ok(second.messages.includes('local storage ZOLT_FPS: expected a whole number from 0 (unpaced) to 1000, got "fast"; the default is used'), second.messages);
    await run.page.close();
    await second.page.close();
  });

  test('a damaged dropped GEO file gets its message box and the run goes on', async () => {
    const run = await runPage('?nodemo=1', async (page) => {
      await page.waitForTimeout(300);
      await drop(page, [['BROKEN.GEO', '3DG1\n99999\n1 2 x\n']]);
      await waitForLine(page, 'BROKEN.GEO');
      await page.keyboard.press('Escape'); // closes the message box
      await page.waitForTimeout(500);
      await page.keyboard.press('Escape');
    });
    assert.equal(run.status, 0);
    assert.match(run.messages, /BROKEN\.GEO" is damaged: file too short/);
  });

  test('damaged and oversized models get their message boxes with the reason, the object stays', async () => {
    // A grid of 266 x 266 vertices: more than an object holds, which only the desktop simplifies.
    const side = 266;
    const grid = [];
    for (let y = 0; y < side; ++y) for (let x = 0; x < side; ++x) grid.push(`v ${x} ${y} 0`);
    for (let y = 1; y < side; ++y) {
      for (let x = 1; x < side; ++x) grid.push(`f ${(y - 1) * side + x} ${(y - 1) * side + x + 1} ${y * side + x + 1} ${y * side + x}`);
    }
    const cases = [
      ['cut.stl', 'solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0\n', 'damaged, or not a model format ZOLT reads'],
      ['nothing.obj', '# no faces here\n', 'no polygons'],
      ['grid.obj', grid.join('\n'), 'too many vertices (the page does not simplify)'],
    ];
    const run = await runPage('?nodemo=1&framelog=1', async (page) => {
      await page.waitForTimeout(300);
      for (const [name, content, reason] of cases) {
        await drop(page, [[name, content]]);
        await waitForLine(page, `Cannot read "${name}": ${reason}`);
        await page.keyboard.press('Space'); // closes the message box (the frame loop gets it too)
        await page.waitForTimeout(300);
      }
      await page.keyboard.press('Escape');
    });
    assert.equal(run.status, 0);
    assert.deepEqual(cameraMoves(run.log), [], 'the default object stayed');
    assert.equal(await run.page.title(), 'ZOLT - TORUS10M.GEO', 'the title names the object shown');
    await run.page.close();
  });

  describe('a model reader that runs away', () => {
    before(() => browser.context.route('**/import_worker.js', (route) =>
      route.fulfill({ contentType: 'text/javascript', body: 'self.onmessage = () => { for (;;) {} };' })));
    after(() => browser.context.unroute('**/import_worker.js'));

    test('is stopped after its time, its reason in the message box', async () => {
      const run = await runPage('?nodemo=1', async (page) => {
        await page.waitForTimeout(300);
        await drop(page, [['spin.stl', 'solid x\nendsolid x\n']]);
        await waitForLine(page, 'Cannot read');
        await page.keyboard.press('Escape'); // closes the message box and ends the run
      }, () => { self.ZOLT_READER_SECONDS = 1; });
      assert.equal(run.status, 0);
      assert.match(run.messages, /Cannot read "spin\.stl": the reader stopped after 1 s/); // the program's message box
      await run.page.close();
    });

    test('is stopped by Escape, as the desktop\'s reader is, and the run goes on', async () => {
      const run = await runPage('?nodemo=1', async (page) => {
        await page.waitForTimeout(300);
        await drop(page, [['spin.stl', 'solid x\nendsolid x\n']]);
        await page.waitForTimeout(500);
        await page.keyboard.press('Escape'); // stops the read
        await page.waitForTimeout(1500);
        assert.equal(await page.getAttribute('body', 'data-ended'), null, 'the first Escape did not end the run');
        await page.keyboard.press('Escape');
      }, () => { self.ZOLT_READER_SECONDS = 1; });
      assert.equal(run.status, 0);
      assert.doesNotMatch(run.messages, /Cannot read/); // the read given up says nothing more
      await run.page.close();
    });
  });
});
