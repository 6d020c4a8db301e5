// What the browser test and the figures share: Debian's Chromium started headless through
// puppeteer-core, a phone-sized touch page, the game's own view of itself (window.irontap: the
// headless driver's dump, where an element is, frame figures), touches on named elements, saved
// games put into the browser's storage as an earlier visit would have left them, and PNG pixels.
import { accessSync, constants, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const SITE = new URL('../../build-web/', import.meta.url).pathname;

// A phone in portrait: 390 x 844 CSS pixels at two device pixels each (Chromium's software GL
// composites three a pixel at a fraction of the frame rate; phones' GPUs do not).
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch { /* not here */ }
    }
  }
  throw new Error('no chromium on PATH (scripts/install-deps --web installs it; CHROMIUM=path names another)');
}

export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'irontap-chromium-'));
  // WebGL 2 on SwiftShader, and none of Chromium's own traffic: these machines have no network.
  const args = ['--headless=new', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-default-apps', '--disable-extensions', '--metrics-recording-only'];
  // Chromium refuses to start as root with its sandbox; as anyone else, the sandbox stays.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), args, userDataDir: profile,
    protocolTimeout: 60000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page of `context` (a browser or one of its contexts) at phone size, its errors collected.
export async function phonePage(context, viewport = PHONE) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') page.problems.push(m.text());
    if (process.env.IRONTAP_WEB_VERBOSE) console.log('page:', m.type(), m.text());
  });
  return page;
}

// Opens the game and waits for frames to be drawn.
export async function openGame(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  await waitFrames(page, 3);
}

export async function waitFrames(page, n, timeout = 30000) {
  await page.waitForFunction((k) => window.irontap && window.irontap.stats().frames >= k, { timeout, polling: 100 }, n);
}

// Before the game has started (a page loading) these answer null.
export const dump = (page) => page.evaluate(() => window.irontap?.dump() ?? null);
export const stats = (page, reset = false) => page.evaluate((r) => window.irontap.stats(r), reset);
export const storage = (page) => page.evaluate(() => window.irontap?.storage() ?? null);

// Waits until `check(dump)` is true (polled, as a player watching the screen), returns that dump.
export async function until(page, check, what, timeout = 30000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await dump(page);
    if (last && check(last)) return last;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Touches the middle of the element at `path` (the driver's path syntax) with one finger.
export async function touch(page, path) {
  const at = await page.evaluate((p) => window.irontap.locate(p), path);
  if (!at) throw new Error(`nothing visible at ${path}`);
  await page.touchscreen.tap(at.x, at.y);
  return at;
}

// Writes files into the game's data directory in the browser's storage, as an earlier visit to
// this origin would have left them; `page` must show a document of that origin that is not the
// game (the game's own copy would overwrite them).
export async function putSavedFiles(page, files) {
  await page.evaluate((entries) => new Promise((ok, fail) => {
    // The layout of emscripten's IDBFS: one database per mount point, one record per file.
    const req = indexedDB.open('/data', 21);
    req.onupgradeneeded = () => {
      const store = req.result.createObjectStore('FILE_DATA');
      store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    req.onerror = () => fail(req.error);
    req.onsuccess = () => {
      const tx = req.result.transaction(['FILE_DATA'], 'readwrite');
      for (const [name, text] of Object.entries(entries)) {
        tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644,
          contents: new TextEncoder().encode(text) }, '/data/' + name);
      }
      tx.oncomplete = () => { req.result.close(); ok(); };
      tx.onerror = () => fail(tx.error);
    };
  }), files);
}

// RGBA pixels of a PNG as Chromium writes them (8-bit RGB or RGBA, not interlaced).
export function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('only 8-bit, non-interlaced PNG');
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error('only RGB or RGBA PNG');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const px = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) px[(y * width + x) * 4 + k] = line[x * channels + k];
      px[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return { width, height, px };
}

// Mean colour and luminance spread of a rectangle of pixels (device pixels).
export function region(img, x0, y0, w, h) {
  const sum = [0, 0, 0];
  let n = 0, l1 = 0, l2 = 0;
  for (let y = Math.max(0, Math.round(y0)); y < Math.min(img.height, Math.round(y0 + h)); y++) {
    for (let x = Math.max(0, Math.round(x0)); x < Math.min(img.width, Math.round(x0 + w)); x++) {
      const o = (y * img.width + x) * 4;
      for (let k = 0; k < 3; k++) sum[k] += img.px[o + k];
      const l = 0.299 * img.px[o] + 0.587 * img.px[o + 1] + 0.114 * img.px[o + 2];
      l1 += l;
      l2 += l * l;
      n++;
    }
  }
  const mean = sum.map((s) => s / Math.max(n, 1));
  const lm = l1 / Math.max(n, 1);
  return { mean, luma: lm, spread: Math.sqrt(Math.max(0, l2 / Math.max(n, 1) - lm * lm)), pixels: n };
}

// A fresh visitor: the bundled server on `root` (with `route`, see startServer), a browser context
// of its own and a phone page in it, with `beforeDocument` run in every document before the page's
// scripts and `files` already in the browser's storage (see putSavedFiles). close() ends them.
export async function stage(browser, { root = SITE, route = null, files = null, beforeDocument = null, viewport = PHONE } = {}) {
  const { startServer } = await import('../../front/web/serve.mjs');
  const server = await startServer({ root, route });
  const context = await browser.createBrowserContext();
  const page = await phonePage(context, viewport);
  if (beforeDocument) await page.evaluateOnNewDocument(beforeDocument);
  if (files) {
    await page.goto(server.url + 'manifest.webmanifest');
    await putSavedFiles(page, files);
  }
  return { server, context, page, close: async () => { await context.close(); await server.close(); } };
}

// What axe-core (pinned in the lockfile) finds against WCAG 2.2 A and AA on the page as it is now,
// one line a rule: "rule-id: the elements".
const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
export async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: AXE });
  return page.evaluate((tags) => window.axe.run(document, { runOnly: { type: 'tag', values: tags } })
    .then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)), AXE_TAGS);
}
