// The page around the canvas in a real browser: failures said in a card that stays (the download
// missing or cut off, with Retry recovering once the server answers again; no WebGL 2; a crash,
// after which nothing more is copied into storage), the storage quota full and lifted, a new build
// waiting for the player's Restart, what a first visit costs the server, and a quiet console.
//   make web && make web-test
import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { execFile, spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import puppeteer from 'puppeteer-core';
import { startServer } from '../../front/web/serve.mjs';
import { SITE, axeViolations, dump, launch, openGame, phonePage, sleep, stage, storage, touch, until } from './harness.mjs';

if (!existsSync(SITE + 'index.html')) throw new Error(`no web build in ${SITE}: run make web first`);

const NAMES = JSON.parse(readFileSync(SITE + 'files.json', 'utf8'));
const CONSENTED = { 'prefs.json': JSON.stringify({ GDPR: 1 }) };
const inGame = (d) => d && d.game_manager !== undefined;

async function card(page) {
  await page.waitForFunction(() => !document.getElementById('failure').hidden, { timeout: 30000, polling: 100 });
  return page.evaluate(() => ({
    text: document.getElementById('failure-text').textContent,
    button: document.getElementById('failure-act').textContent,
    role: document.getElementById('failure').getAttribute('role'),
    focused: document.activeElement?.id,
  }));
}

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

describe('failures in plain words', () => {
  let visit, page;
  let breakWith = ''; // how the server treats the wasm: '' | '404' | 'cut'
  before(async () => {
    visit = await stage(browser, {
      files: CONSENTED,
      route: (req, res) => {
        if (!breakWith || !req.url.endsWith(NAMES['irontap.wasm'])) return false;
        if (breakWith === '404') {
          res.writeHead(404).end();
        } else {
          // Half the file, then the connection goes.
          const body = readFileSync(SITE + NAMES['irontap.wasm']);
          res.writeHead(200, { 'Content-Type': 'application/wasm', 'Content-Length': body.length, 'Cache-Control': 'no-store' });
          res.write(body.subarray(0, body.length >> 1));
          setTimeout(() => res.destroy(), 50);
        }
        return true;
      },
    });
    page = visit.page;
  });
  after(async () => { await visit?.close(); });

  it('says a missing or cut-off download in a dialog whose Retry starts the game once the files come', async () => {
    for (const how of ['404', 'cut']) {
      breakWith = how;
      await page.goto(visit.server.url, { waitUntil: 'load' });
      const c = await card(page);
      assert.equal(c.text, 'The game could not be downloaded. Check the connection.', how);
      assert.equal(c.button, 'Retry');
      assert.equal(c.role, 'alertdialog');
      assert.equal(c.focused, 'failure-act', 'its button takes the focus');
      assert.deepEqual(await axeViolations(page), [], `${how}: axe`);
      await sleep(1500);
      assert.equal((await card(page)).button, 'Retry', 'the card stays');
    }
    breakWith = '';
    await page.keyboard.press('Enter'); // Retry, focused
    const d = await until(page, inGame, 'the game after Retry', 30000);
    assert.ok(d.ui['game.canvas/tap.area'].active);
    assert.equal(await page.$eval('#failure', (el) => el.hidden), true, 'the card went');
  });

  it('says a crash, offers Reload, and copies nothing into storage after it', async () => {
    await until(page, inGame, 'the game');
    await page.waitForFunction(() => window.irontap.storage().idle, { timeout: 10000, polling: 100 });
    await page.evaluate(() => Module.ccall('irontap_crash', null, [], []));
    const c = await card(page);
    assert.match(c.text, /stopped because of a fault/);
    assert.equal(c.button, 'Reload');
    assert.equal(c.focused, 'failure-act');
    const copies = (await storage(page)).copies;
    await page.evaluate(() => Module.irontapStored()); // a write the game would make: not copied
    await sleep(500);
    assert.equal((await storage(page)).copies, copies);
    assert.ok(page.problems.some((p) => /RuntimeError|unreachable/.test(p)), 'the fault reached the console');
  });
});

describe('a browser without WebGL 2', () => {
  it('says so in a card that stays', async () => {
    const profile = mkdtempSync(join(tmpdir(), 'irontap-nogl-'));
    const server = await startServer({ root: SITE });
    const args = ['--headless=new', '--disable-webgl2', '--no-first-run', '--disable-background-networking'];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    const other = await puppeteer.launch({ executablePath: browser.process().spawnfile, args, userDataDir: profile });
    try {
      const page = await phonePage(other);
      await page.goto(server.url, { waitUntil: 'load' });
      const c = await card(page);
      assert.equal(c.text, 'This browser cannot draw the game: it needs WebGL 2.');
      assert.equal(c.focused, 'failure-act');
      await sleep(1000);
      assert.equal(await page.$eval('#failure', (el) => el.hidden), false, 'it stays');
    } finally {
      await other.close();
      await server.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });
});

describe('storage that fails', () => {
  let visit, page;
  before(async () => {
    // A full quota, as browsers meet it: the copy's transaction is aborted ('abort'), or the abort
    // comes at its commit and the copy never hears back ('silent'). (This Chromium ignores the
    // DevTools protocol's quota override for IndexedDB, so the failure is made here.)
    visit = await stage(browser, { files: CONSENTED, beforeDocument: () => {
      window.storageTrouble = '';
      const real = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
        if (mode !== 'readwrite' || !window.storageTrouble) return real.call(this, stores, mode, ...rest);
        if (window.storageTrouble === 'silent') {
          const request = () => ({});
          return { objectStore: () => ({ put: request, delete: request, get: request }), abort() {} };
        }
        const tx = real.call(this, stores, mode, ...rest);
        setTimeout(() => { try { tx.abort(); } catch { /* finished already */ } });
        return tx;
      };
    } });
    page = visit.page;
  });
  after(async () => { await visit?.close(); });

  it('says progress will not be kept while copies fail, and keeps the next save once they land', async () => {
    await openGame(page, visit.server.url);
    await until(page, inGame, 'the game');
    await page.waitForFunction(() => window.irontap.storage().idle, { timeout: 10000, polling: 100 });
    await touch(page, 'settings.button');
    await until(page, (d) => d.ui['game.canvas/settings.menu']?.active, 'the settings panel');
    for (const trouble of ['abort', 'silent']) {
      const failed = (await storage(page)).failures;
      await page.evaluate((t) => { window.storageTrouble = t; }, trouble);
      await touch(page, 'settings.menu/sound.row/button'); // a save: prefs.json
      await page.waitForFunction((n) => window.irontap.storage().failures > n, { timeout: 15000, polling: 100 }, failed)
        .catch(async (e) => { throw new Error(`${trouble}: ${e.message} ${JSON.stringify(await storage(page))}`); });
      const notice = await page.$eval('#notice', (el) => ({ text: el.textContent, hidden: el.hidden }));
      assert.match(notice.text, /progress will not be kept/, trouble);
      assert.equal(notice.hidden, false, trouble);
    }
    assert.equal((await storage(page)).notices, 1, 'said once while the failures went on');
    await page.evaluate(() => { window.storageTrouble = ''; });
    const was = (await dump(page)).settings_manager.sound;
    await touch(page, 'settings.menu/sound.row/button'); // the next save
    const sound = (await until(page, (d) => d.settings_manager.sound !== was, 'the switch')).settings_manager.sound;
    await page.waitForFunction(() => {
      const s = window.irontap.storage();
      return s.kept && s.idle;
    }, { timeout: 15000, polling: 100 }).catch(async (e) => { throw new Error(`${e.message} ${JSON.stringify(await storage(page))}`); });
    assert.equal(await page.$eval('#notice', (el) => el.hidden), true, 'the notice went once a copy landed');
    await page.reload({ waitUntil: 'load' });
    const d = await until(page, inGame, 'the game after a reload');
    assert.equal(d.settings_manager.sound, sound, 'the change made while copies failed was kept');
  });
});

describe('a new build', () => {
  let visit, page, site;
  before(async () => {
    site = mkdtempSync(join(tmpdir(), 'irontap-site-'));
    cpSync(SITE, site, { recursive: true });
    // The page looks for a new build at most every ten minutes; here at every showing.
    visit = await stage(browser, { root: site, files: CONSENTED, beforeDocument: () => { window.irontapUpdateEvery = 1; } });
    page = visit.page;
  });
  after(async () => {
    await visit?.close();
    rmSync(site, { recursive: true, force: true });
  });

  it('waits for Restart, then runs with the saved game kept', async () => {
    await openGame(page, visit.server.url);
    await until(page, inGame, 'build A');
    await page.waitForFunction(async () => (await navigator.serviceWorker.ready).active && navigator.serviceWorker.controller,
      { timeout: 15000, polling: 100 });
    for (let i = 0; i < 3; i++) await touch(page, 'tap.area');
    // Build B: A with a new build stamp in its worker and its page.
    const sw = readFileSync(join(site, 'sw.js'), 'utf8');
    const a = /const VERSION = '([0-9a-f]+)'/.exec(sw)[1];
    writeFileSync(join(site, 'sw.js'), sw.replace(a, 'b'.repeat(a.length)));
    writeFileSync(join(site, 'index.html'), readFileSync(join(site, 'index.html'), 'utf8').replace('<title>irontap</title>', '<title>irontap B</title>'));
    // The page looks again when it is shown again.
    const other = await visit.context.newPage();
    await other.bringToFront();
    await sleep(300);
    await other.close();
    await page.bringToFront();
    await page.waitForFunction(() => !document.getElementById('update').hidden, { timeout: 20000, polling: 100 });
    assert.notEqual(await page.evaluate(() => document.activeElement?.id), 'update-restart', 'the notice takes no focus');
    assert.deepEqual(await axeViolations(page), [], 'the update notice: axe');
    assert.equal(await page.title(), 'irontap', 'build A runs on until the player restarts');
    const before = (await dump(page)).game_manager;
    await page.click('#update-restart');
    await page.waitForFunction(() => document.title === 'irontap B', { timeout: 20000, polling: 100 });
    const d = await until(page, inGame, 'build B');
    assert.equal(d.game_manager.current_cash, before.current_cash);
    assert.equal(d.game_manager.reps_count, before.reps_count);
    const caches = await page.evaluate(() => caches.keys());
    assert.deepEqual(caches, ['irontap-' + 'b'.repeat(a.length)], 'the old cache went');
  });
});

describe('the page\'s font', () => {
  it('holds every printable ASCII character the glyph atlas bakes', () => {
    // The data package is the font file alone.
    const font = SITE + NAMES['irontap.data'];
    const r = spawnSync('/usr/bin/python3', ['-c', `import sys
from fontTools.ttLib import TTFont
cmap = TTFont(sys.argv[1]).getBestCmap()
print(" ".join(str(c) for c in range(32, 127) if c not in cmap))`, font], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    assert.equal(r.stdout.trim(), '', 'characters missing from the font');
  });
});

describe('a first visit', () => {
  it('sends each file once and stays under 800 KB; the console has no warning or error', async () => {
    const { server, page, close } = await stage(browser);
    const said = [];
    page.on('console', (m) => { if (m.type() === 'warn' || m.type() === 'warning' || m.type() === 'error') said.push(m.text()); });
    try {
      await openGame(page, server.url);
      await page.waitForFunction(async () => (await navigator.serviceWorker.ready).active, { timeout: 15000, polling: 100 });
      await sleep(500);
      const full = server.sent.filter((r) => r.status === 200).map((r) => r.path);
      const twice = full.filter((p, i) => full.indexOf(p) !== i);
      assert.deepEqual(twice, [], `one full response a file (${JSON.stringify(server.sent)})`);
      const bytes = server.sent.reduce((n, r) => n + r.bytes, 0);
      console.log(`first visit: ${server.sent.length} responses, ${(bytes / 1024).toFixed(0)} KB sent`);
      assert.ok(bytes <= 800 * 1024, `${bytes} bytes sent`);
      assert.deepEqual(said.filter((t) => !/GL Driver Message|ScriptProcessorNode/.test(t)), []);
    } finally {
      await close();
    }
  });
});

describe('a host\'s checklist', () => {
  const check = (url) => new Promise((ok) => {
    execFile('make', ['--no-print-directory', '-C', new URL('../..', import.meta.url).pathname, 'check-site', `URL=${url}`],
      (err, stdout) => ok({ status: err ? err.code : 0, out: stdout }));
  });

  it('passes the bundled server, and names a .wasm served with the wrong type', async () => {
    const good = await startServer({ root: SITE });
    const wrong = await startServer({
      root: SITE,
      route: (req, res) => {
        if (!req.url.endsWith('.wasm')) return false;
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(readFileSync(SITE + NAMES['irontap.wasm']));
        return true;
      },
    });
    try {
      const a = await check(good.url);
      assert.equal(a.status, 0, a.out);
      assert.match(a.out, /to do +settings\.json: privacy_policy_url is a placeholder/);
      const b = await check(wrong.url);
      assert.equal(b.status, 2, b.out); // make's own status for a failed command
      assert.match(b.out, /PROBLEM +the game \(\.wasm\): served as "application\/octet-stream"; it must be application\/wasm/);
    } finally {
      await good.close();
      await wrong.close();
    }
  });
});

describe('a phone held sideways', () => {
  it('is told once a visit to turn it upright, and the game plays on', async () => {
    const { server, page, close } = await stage(browser, { files: CONSENTED,
      viewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
    try {
      await openGame(page, server.url);
      await until(page, inGame, 'the game');
      const notice = await page.$eval('#notice', (el) => ({ text: el.textContent, hidden: el.hidden }));
      assert.deepEqual(notice, { text: 'turn your phone upright for the best view', hidden: false });
      const reps = (await dump(page)).tap_manager.clickTimestamps;
      await touch(page, 'tap.area');
      await until(page, (d) => d.tap_manager.clickTimestamps > reps, 'a tap');
      await page.reload({ waitUntil: 'load' });
      await until(page, inGame, 'the game again');
      assert.equal(await page.$eval('#notice', (el) => el.hidden), true, 'once a visit');
    } finally {
      await close();
    }
  });
});

// Every button a press reaches on the screen now, and its size in CSS px.
async function buttonSizes(page, scope) {
  const d = await dump(page);
  const prefix = scope ? `game.canvas/${scope}/` : 'game.canvas/';
  const sizes = [];
  for (const [p, e] of Object.entries(d.ui)) {
    if (!e.active || e.interactable !== true || !p.startsWith(prefix)) continue;
    const at = await page.evaluate((q) => window.irontap.locate(q), p.slice('game.canvas/'.length));
    if (at) sizes.push({ path: p, w: at.w, h: at.h });
  }
  return sizes;
}

describe('a phone held sideways, measured', () => {
  it('has every button at least 24 CSS px, on the main screen and in a panel, and its bars tap', async () => {
    const { server, page, close } = await stage(browser, { files: CONSENTED,
      viewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
    try {
      await openGame(page, server.url);
      await until(page, inGame, 'the game');
      await sleep(400);
      const main = await buttonSizes(page, null);
      await touch(page, 'settings.button');
      await until(page, (d) => d.ui['game.canvas/settings.menu']?.active, 'the settings panel');
      await sleep(400);
      const panel = await buttonSizes(page, 'settings.menu');
      assert.ok(main.length > 4 && panel.length > 4, `buttons measured (${main.length}, ${panel.length})`);
      const small = [...main, ...panel].filter((b) => Math.min(b.w, b.h) < 24);
      assert.deepEqual(small, [], 'no button under 24 CSS px');
      // The bars beside the canvas are bare screen: a touch there taps.
      await touch(page, 'settings.menu/close.button');
      await until(page, (d) => !d.ui['game.canvas/settings.menu']?.active, 'the panel closed');
      await sleep(300);
      const reps = (await dump(page)).tap_manager.clickTimestamps;
      await page.touchscreen.tap(30, 200);
      await until(page, (d) => d.tap_manager.clickTimestamps > reps, 'a tap on the bar');
    } finally {
      await close();
    }
  });
});

// A browser that asks before keeping the storage, its answer known: refused.
function askingBrowser() {
  window.persistAsked = 0;
  navigator.storage.persisted = () => Promise.resolve(false);
  navigator.storage.persist = () => { window.persistAsked += 1; return Promise.resolve(false); };
  const query = navigator.permissions.query.bind(navigator.permissions);
  navigator.permissions.query = (d) => (d && d.name === 'persistent-storage' ? Promise.resolve({ state: 'prompt' }) : query(d));
}

// Starts the game and opens the saved-game panel by touch.
async function openSavedGame(page, url) {
  await openGame(page, url);
  await until(page, inGame, 'the game');
  await touch(page, 'settings.button');
  await until(page, (d) => d.ui['game.canvas/settings.menu']?.active, 'the settings panel');
  await sleep(300);
  await touch(page, 'settings.menu/saves.button');
}

describe('keeping the storage for good', () => {
  it('offers a button in the saved-game panel where the browser asks, and says its answer', async () => {
    const { server, page, close } = await stage(browser, { files: CONSENTED, beforeDocument: askingBrowser });
    try {
      await openSavedGame(page, server.url);
      await until(page, (d) => d.ui['game.canvas/saves.menu/keep.button']?.active, 'the keep button');
      await sleep(300);
      await touch(page, 'saves.menu/keep.button');
      await until(page, (d) => d.settings_manager?.saves_message?.startsWith('The browser refused'), 'the answer said');
      assert.equal(await page.evaluate(() => window.persistAsked), 1);
    } finally {
      await close();
    }
  });

  it('has no button where the storage is kept already', async () => {
    const { server, page, close } = await stage(browser, { files: CONSENTED, beforeDocument: () => {
      navigator.storage.persisted = () => Promise.resolve(true);
    } });
    try {
      await openSavedGame(page, server.url);
      await until(page, (d) => d.ui['game.canvas/saves.menu']?.active, 'the saved-game panel');
      assert.notEqual((await dump(page)).ui['game.canvas/saves.menu/keep.button']?.active, true);
    } finally {
      await close();
    }
  });
});

describe('help on a touch screen', () => {
  it('explains the gestures, and the keys once a key was pressed', async () => {
    const { server, page, close } = await stage(browser, { files: CONSENTED });
    try {
      await openGame(page, server.url);
      await until(page, inGame, 'the game');
      await touch(page, 'help.button');
      await until(page, (d) => d.ui['game.canvas/help.menu']?.active, 'the help');
      const rows = async () => { const d = await dump(page);
        return { touch: d.ui['game.canvas/help.menu/touch0']?.active, keys: d.ui['game.canvas/help.menu/key0']?.active }; };
      assert.deepEqual(await rows(), { touch: true, keys: false });
      await touch(page, 'help.menu/close.button');
      await page.keyboard.press('KeyH');
      await until(page, (d) => d.ui['game.canvas/help.menu']?.active, 'the help by its key');
      await touch(page, 'help.menu/close.button');
      await until(page, (d) => !d.ui['game.canvas/help.menu']?.active, 'the help closed');
      await touch(page, 'help.button');
      await until(page, (d) => d.ui['game.canvas/help.menu']?.active, 'the help again');
      assert.deepEqual(await rows(), { touch: true, keys: true });
    } finally {
      await close();
    }
  });
});

describe('loading on a slow connection', () => {
  it('moves its bar before a tenth of the bytes has come, then says starting', async () => {
    const { server, page, close } = await stage(browser, { beforeDocument: () => {
      window.barSteps = [];
      document.addEventListener('DOMContentLoaded', () => {
        const bar = document.getElementById('bar');
        const text = document.getElementById('loading-text');
        new MutationObserver(() => window.barSteps.push([Number(bar.getAttribute('aria-valuenow')), text.textContent]))
          .observe(document.getElementById('loading'), { attributes: true, childList: true, subtree: true, characterData: true });
      });
    } });
    try {
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      // 1.6 Mbit/s with 150 ms of latency: a slow phone network.
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150,
        downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 });
      await openGame(page, server.url);
      const steps = await page.evaluate(() => window.barSteps);
      const moved = steps.filter(([pct]) => pct > 0);
      assert.ok(moved.length > 3, `the bar moved as the bytes came (${JSON.stringify(steps.slice(0, 5))})`);
      assert.ok(moved[0][0] <= 10, `its first step came at ${moved[0][0]} %`);
      assert.ok(steps.some(([pct, t]) => pct === 100 && t === 'starting…'), 'then "starting…"');
    } finally {
      await close();
    }
  });
});
