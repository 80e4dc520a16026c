// The README's picture of the page (docs/tarvel-web.png): a heap window with a block in it and the
// FarLocal Test's end, as headless Chromium shows them.
//
//   node web/test/screenshot.mjs [FILE]     (after scripts/web build; FILE: docs/tarvel-web.png)
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { click, keys, launch, open, settle, startServer } from './page-driver.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const file = resolve(process.argv[2] || join(root, 'docs/tarvel-web.png'));
const work = mkdtempSync(join(tmpdir(), 'tarvel-shot-'));

const { server, url } = await startServer(join(root, 'build/web'));
const browser = await launch(join(work, 'profile'));
try {
  const page = await open(browser, url);
  await page.setViewport({ width: 1320, height: 860 });
  await settle(page);
  await click(page, 29, 34);  // "Heap" on the frame's menu bar
  await click(page, 40, 52);  // New Heap
  await settle(page);
  await keys(page, 'Enter', 'Alt+a', 'a');  // OK, then Action > Allocate...
  await settle(page);
  await page.keyboard.type('300');
  await keys(page, 'Enter');
  await settle(page);
  // The FarLocal Test in blocks of 4000 bytes runs until the global heap is full.
  await keys(page, 'Alt+h', 'f');
  await settle(page);
  await page.keyboard.type('4000');
  await keys(page, 'Enter');
  for (let tries = 0; !(await settle(page)).includes('window "FarLocal"'); ++tries) {
    if (tries === 600) throw new Error('the FarLocal Test did not come to its end');
    await new Promise((done) => setTimeout(done, 100));
  }
  await page.screenshot({ path: file });
  console.log(`wrote ${file}`);
} finally {
  await browser.close();
  server.kill();
  rmSync(work, { recursive: true, force: true });
}
