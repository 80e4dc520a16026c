// Tarvel's page in a real browser: headless Chromium, driven through puppeteer-core, against the
// page that scripts/web build wrote. The program built for this machine (TARVEL_PROGRAM) gives
// the reference: the same session run headless must dump the same state and draw the same pixels.
//
//   node web/test/test-web.mjs     (scripts/test-web builds everything and runs this)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { click, keys, launch, open, settle, startServer } from './page-driver.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = join(root, 'build/web');
const program = process.env.TARVEL_PROGRAM || join(root, 'build/default/app/tarvel');
const scriptsDir = join(root, 'tests/scripts');
const work = mkdtempSync(join(tmpdir(), 'tarvel-web-'));

// ---- The native program: what the headless runner makes of a script ----------------------

function runNative(lines) {
  const file = join(work, `native-${Math.random().toString(36).slice(2)}.script`);
  execFileSync('sh', ['-c', 'cat > "$0"', file], { input: lines.join('\n') + '\n' });
  return execFileSync(program, ['--script', file], { cwd: work, encoding: 'utf8' });
}
// The state of the last `dump` of a native run.
const nativeState = (lines) => {
  const out = runNative([...lines, 'dump']);
  const start = out.lastIndexOf('== windows');
  return out.slice(start, out.indexOf('== end\n', start) + '== end\n'.length);
};

// A PNG's pixels, decoded by the page: { width, height, data } (RGBA bytes). The picture is a PNG
// file's bytes or the address of a picture the page offers.
function pixelsOf(page, picture) {
  return page.evaluate(async ({ base64, href }) => {
    const blob = href ? await (await fetch(href)).blob()
      : new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: 'image/png' });
    const bitmap = await createImageBitmap(blob);
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height, data: Array.from(context.getImageData(0, 0, bitmap.width, bitmap.height).data) };
  }, picture);
}
const pngFile = (path) => ({ base64: readFileSync(path).toString('base64') });

// How many pixels of `shown` (at a whole-number scale) differ from `reference`'s.
function differingPixels(shown, reference, scale) {
  assert(shown.width === reference.width * scale && shown.height === reference.height * scale,
    `the picture is ${shown.width}x${shown.height}, not ${reference.width}x${reference.height} at scale ${scale}`);
  let differing = 0;
  for (let y = 0; y < shown.height; ++y) {
    for (let x = 0; x < shown.width; ++x) {
      const s = (y * shown.width + x) * 4;
      const r = (Math.floor(y / scale) * reference.width + Math.floor(x / scale)) * 4;
      if (shown.data[s] !== reference.data[r] || shown.data[s + 1] !== reference.data[r + 1] || shown.data[s + 2] !== reference.data[r + 2]) ++differing;
    }
  }
  return differing;
}

// ---- The tests --------------------------------------------------------------------------------

const tests = [];
const test = (name, body) => tests.push({ name, body });
const assert = (condition, message) => { if (!condition) throw new Error(message); };
const assertEqual = (actual, expected, what) => {
  if (actual === expected) return;
  const a = actual.split('\n'), e = expected.split('\n');
  const line = a.findIndex((l, i) => l !== e[i]);
  throw new Error(`${what} differs at line ${line + 1}:\n  page:     ${JSON.stringify(a[line])}\n  headless: ${JSON.stringify(e[line])}`);
};

test('the page, its code and its data stay under 6 MB', async () => {
  const bytes = readdirSync(pageDir).reduce((sum, f) => sum + statSync(join(pageDir, f)).size, 0);
  assert(bytes < 6 * 1024 * 1024, `build/web holds ${bytes} bytes`);
  return `${Math.round(bytes / 1024)} KB`;
});

// The time to the first frame is measured and reported (the aim is under a second), not
// asserted: a loaded machine must not make the run fail. open() fails if no frame comes at all.
test('the first frame comes, and the page shows what the headless runner draws', async ({ browser, url }) => {
  const page = await open(browser, url);
  const firstFrame = await page.evaluate(() => window.tarvel.firstFrame);
  const state = await settle(page);
  assert(state.includes('window "Tarvel V 1.0" at 0,0 size 480x360 active'), 'the frame is not up:\n' + state);
  assertEqual(state, nativeState([]), 'the state at start');
  const detail = `first frame at ${Math.round(firstFrame)} ms${firstFrame < 1000 ? '' : ', over the aim of 1 s'}`;

  const png = join(work, 'start.png');
  runNative([`screenshot ${png}`]);
  // The canvas as the browser shows it (without the cursor drawn over it).
  await page.evaluate(() => { document.getElementById('cursor').style.visibility = 'hidden'; });
  const shot = await (await page.$('#screen')).screenshot({ encoding: 'base64' });
  const scale = await page.evaluate(() => window.tarvel.scale);
  const differing = differingPixels(await pixelsOf(page, { base64: shot }), await pixelsOf(page, pngFile(png)), scale);
  assert(differing === 0, `${differing} of the page's pixels differ from the headless screenshot`);
  await page.close();
  return detail;
});

test('New Heap by mouse and Allocate by keyboard give the headless runner\'s state', async ({ browser, url }) => {
  const page = await open(browser, url);
  await settle(page);
  await click(page, 29, 34);  // "Heap" on the frame's menu bar
  let state = await settle(page);
  assert(state.includes('bar entry "Heap"\n  open popup: New Heap'), 'the Heap menu did not open:\n' + state);
  await click(page, 40, 52);  // its first entry, New Heap
  state = await settle(page);
  assert(state.includes('dialog "Initial Heap Size"'), 'New Heap did not ask for the size:\n' + state);
  await page.keyboard.type('8');
  await keys(page, 'Enter', 'Alt+a', 'a');
  state = await settle(page);
  assert(state.includes('dialog "Alloc'), 'Allocate did not open its dialog:\n' + state);
  await page.keyboard.type('100');
  await keys(page, 'Enter');
  state = await settle(page);
  assertEqual(state, nativeState(['menu Heap > New Heap', 'type 8', 'key enter', 'key alt+a', 'key a', 'type 100', 'key enter']),
    'the state after New Heap and Allocate');
  assert(page.errors.length === 0, page.errors.join('\n'));
  await page.close();
});

test('the FarLocal and ListMgr tests show their output', async ({ browser, url }) => {
  let page = await open(browser, url);
  await settle(page);
  await keys(page, 'Alt+h', 'f');
  let state = await settle(page);
  assert(state.includes('dialog "'), 'the FarLocal Test asked for nothing:\n' + state);
  await page.keyboard.type('16000');
  await keys(page, 'Enter');
  state = await settle(page);
  const mono = state.slice(state.indexOf('== mono\n') + 8, state.indexOf('== heaps'));
  assert(/[0-9A-F]{4}:[0-9A-F]{4}/.test(mono), 'the monochrome screen shows no far pointer:\n' + mono);
  const lit = await page.evaluate(() => {
    const mono = document.getElementById('mono');
    const data = mono.getContext('2d').getImageData(0, 0, mono.width, mono.height).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i + 1] > 64) ++n;
    return n;
  });
  assert(lit > 100, `the monochrome canvas shows ${lit} lit pixels`);
  await page.close();

  // In a fresh session: the FarLocal Test leaves the far local heap exhausted.
  page = await open(browser, url);
  await settle(page);
  await keys(page, 'Alt+h', 'l');
  state = await settle(page);
  assert(state.includes('"Sort Results"'), 'the ListMgr Test showed no Sort Results:\n' + state);
  const debug = await page.$eval('#debug', (e) => e.textContent);
  const dumped = state.slice(state.indexOf('== debug\n') + 9, state.indexOf('== end')).replace(/^  /gm, '');
  assert(/Node +Previous +Next/.test(debug), 'the debug pane holds no list dump:\n' + debug);
  assertEqual(debug, dumped, 'the debug pane');
  await page.close();
});

test('the heap walker and another instance open from the page\'s key buttons, and the page rests', async ({ browser, url }) => {
  const page = await open(browser, url);
  await settle(page);
  const button = async (label) => {
    const handle = await page.evaluateHandle((text) => [...document.querySelectorAll('#keybuttons button')]
      .find((b) => b.textContent.startsWith(text)), label);
    await handle.click();
  };
  await button('Ctrl+Alt+N');
  let state = await settle(page);
  assert((state.match(/window "Tarvel V 1.0"/g) || []).length === 2, 'no second instance:\n' + state);
  await button('F11');
  state = await settle(page);
  assert(/window "Heap ?Walker/i.test(state), 'the heap walker did not open:\n' + state);

  // At rest the program asks for input once and sleeps: nothing wakes it while nothing happens.
  const before = await page.evaluate(() => window.tarvel.inputAsks());
  await new Promise((r) => setTimeout(r, 500));
  const after = await page.evaluate(() => window.tarvel.inputAsks());
  assert(after === before, `the resting program asked for input ${after - before} times in half a second`);
  await page.close();
});

// Every session of tests/scripts that has its expected output runs in the page as it runs headless.
const sessions = readdirSync(scriptsDir)
  .filter((f) => f.endsWith('.script') && existsSync(join(scriptsDir, f.replace(/\.script$/, '.out'))));
test(`scripted sessions in the address give the headless runner's dump (${sessions.length} scripts)`, async ({ browser, url }) => {
  assert(sessions.length > 0, 'no scripts with expected output in tests/scripts');
  for (const file of sessions) {
    const text = readFileSync(join(scriptsDir, file), 'utf8');
    const expectedExit = Number((/^# exit: (\d+)/.exec(text) || [0, 0])[1]);
    const page = await browser.newPage();
    await page.goto(url + '?script=' + encodeURIComponent(text.endsWith('\n') ? text : text + '\n'));
    await page.waitForFunction(() => window.tarvel && window.tarvel.exitCode !== null, { timeout: 60000 });
    const [exitCode, dump] = await page.evaluate(() => [window.tarvel.exitCode, window.tarvel.output]);
    assert(exitCode === expectedExit, `${file}: exit code ${exitCode}, not ${expectedExit}\n${dump}`);
    assertEqual(dump, readFileSync(join(scriptsDir, file.replace(/\.script$/, '.out')), 'utf8'), file);
    await page.close();
  }
});

test('a script from a URL runs; its dump and its pictures are offered for download', async ({ browser, url }) => {
  const steps = ['menu Heap > New Heap', 'button OK', 'screenshot heap.png', 'monoshot mono.png', 'dump'];
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().endsWith('/sessions/heap.script')) {
      request.respond({ status: 200, contentType: 'text/plain', headers: { 'Cross-Origin-Resource-Policy': 'same-origin' },
        body: steps.join('\n') + '\n' });
    } else {
      request.continue();
    }
  });
  await page.goto(url + '?script=sessions/heap.script');
  await page.waitForFunction(() => window.tarvel && window.tarvel.exitCode !== null && window.tarvel.pictures.length === 2,
    { timeout: 20000 });
  const [exitCode, dump, download, pictures] = await page.evaluate(() => [window.tarvel.exitCode,
    window.tarvel.output, document.getElementById('download').download, window.tarvel.pictures]);
  assert(exitCode === 0, `exit code ${exitCode}\n${dump}`);
  assertEqual(dump, runNative(steps), 'the dump of heap.script');
  assert(download === 'heap.out', `the download is called ${download}`);
  assert(pictures.join() === 'heap.png,mono.png', `the pictures offered: ${pictures}`);
  for (const name of pictures) {
    const href = await page.$eval(`#pictures a[download="${name}"]`, (a) => a.href);
    const differing = differingPixels(await pixelsOf(page, { href }), await pixelsOf(page, pngFile(join(work, name))), 1);
    assert(differing === 0, `${differing} pixels of ${name} differ from the headless runner's`);
  }
  await page.close();
});

test('a script dropped on the page runs in a fresh session; a bad one says why it was refused', async ({ browser, url }) => {
  const page = await open(browser, url);
  await settle(page);
  const drop = (name, text) => page.evaluate((n, t) => {
    const data = new DataTransfer();
    data.items.add(new File([t], n, { type: 'text/plain' }));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, name, text);
  const ended = async () => {
    await page.waitForFunction(() => window.tarvel && window.tarvel.exitCode !== null, { timeout: 20000 });
    return page.evaluate(() => [window.tarvel.exitCode, window.tarvel.output, document.getElementById('dump').textContent]);
  };
  await Promise.all([page.waitForNavigation(), drop('two heaps.script', 'menu Heap > New Heap\nbutton OK\nmenu Heap > New Heap\nbutton OK\ndump\n')]);
  const [exitCode, output] = await ended();
  assert(exitCode === 0, `exit code ${exitCode}\n${output}`);
  assertEqual(output, runNative(['menu Heap > New Heap', 'button OK', 'menu Heap > New Heap', 'button OK', 'dump']), 'the dropped script\'s dump');

  await Promise.all([page.waitForNavigation(), drop('bad.script', 'menu Heap > New Heap\nkey ctrl+nokey\n')]);
  const [badExit, , pane] = await ended();
  assert(badExit === 2, `a script with an unknown key ended with ${badExit}`);
  assert(/bad\.script:2: .*nokey/.test(pane), 'the page does not say why the script was refused:\n' + pane);
  await page.close();
});

// ---- Run ----------------------------------------------------------------------------------------

let failed = 0;
const { server, url } = await startServer(pageDir);
const browser = await launch(join(work, 'profile'));
try {
  for (const { name, body } of tests) {
    const started = Date.now();
    try {
      const detail = await body({ browser, url });
      console.log(`ok    ${name} (${detail ? detail + ', ' : ''}${Date.now() - started} ms)`);
    } catch (error) {
      ++failed;
      console.log(`FAIL  ${name}\n      ${String(error.stack || error).replace(/\n/g, '\n      ')}`);
    }
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(work, { recursive: true, force: true });
}
console.log(failed === 0 ? `all ${tests.length} tests passed` : `${failed} of ${tests.length} tests failed`);
process.exit(failed === 0 ? 0 : 1);
