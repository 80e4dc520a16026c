// Driving Tarvel's page in headless Chromium through puppeteer-core: the page's server, the
// browser (Debian's chromium, or TARVEL_CHROMIUM), and input in the emulated screen's terms.
// Shared by the tests (test-web.mjs) and the README's screenshot (screenshot.mjs).
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

// ---- The browser and the server --------------------------------------------------------------

export function findChromium() {
  if (process.env.TARVEL_CHROMIUM) return process.env.TARVEL_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (dir && existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error('no chromium on PATH (set TARVEL_CHROMIUM)');
}

export function startServer(pageDir) {
  return new Promise((resolvePort, reject) => {
    const server = spawn('python3', [join(root, 'web/serve.py'), pageDir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', (text) => {
      const port = /localhost:(\d+)/.exec(text);
      if (port) resolvePort({ server, url: `http://localhost:${port[1]}/` });
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
}

export async function launch(profileDir) {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profileDir}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args,
    defaultViewport: { width: 1400, height: 1100 } });
}

// ---- Helpers on a page ------------------------------------------------------------------------

export const settle = (page) => page.evaluate(() => window.tarvel.state());

export async function open(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => window.tarvel && window.tarvel.firstFrame !== null, { timeout: 20000 });
  return page;
}

// A point of the emulated screen, in the page's pixels.
export async function screenPoint(page, x, y) {
  const box = await (await page.$('#screen')).boundingBox();
  const scale = await page.evaluate(() => window.tarvel.scale);
  return [box.x + x * scale + scale / 2, box.y + y * scale + scale / 2];
}
export async function click(page, x, y) {
  const [px, py] = await screenPoint(page, x, y);
  await page.mouse.click(px, py);
}
export async function keys(page, ...combos) {
  for (const combo of combos) {
    const parts = combo.split('+');
    for (const k of parts) await page.keyboard.down(k);
    for (const k of parts.reverse()) await page.keyboard.up(k);
  }
}
