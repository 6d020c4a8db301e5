// The web build in a real browser (Debian's Chromium, headless, at a phone's size, by touch): a
// first visit through the consent dialog to a completed set, the tab in the background and a
// reload, a start with the network gone, a saved game with cash (the time away credited, an
// upgrade bought), reduced motion asked for by the browser, storage the browser refuses, and remote tuning through the browser's fetch.
// The game is read through window.irontap.dump(), the headless driver's dump.
//   make web && make web-test        (or: cd tests/web && npm ci && node --test browser.test.mjs)
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { startServer } from '../../front/web/serve.mjs';
import { SITE, decodePng, dump, launch, openGame, phonePage, putSavedFiles, region, sleep, stats, storage, touch,
  until, waitFrames } from './harness.mjs';

if (!existsSync(SITE + 'index.html')) throw new Error(`no web build in ${SITE}: run make web first`);

const CONSENTED = { 'prefs.json': JSON.stringify({ GDPR: 1 }) };
const inGame = (d) => d && d.game_manager !== undefined;
const OUT = process.env.IRONTAP_WEB_OUT; // where to leave the pictures (docs/ has them), if anywhere

async function picture(page, name) {
  const shot = await page.screenshot({ type: 'png' });
  if (OUT) {
    mkdirSync(OUT, { recursive: true });
    writeFileSync(`${OUT}/${name}`, shot);
  }
  return shot;
}

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

describe('first visit, on a phone', () => {
  let server, page, beforeReload;
  before(async () => {
    server = await startServer({ root: SITE });
    page = await phonePage(browser);
  });
  after(async () => { await server?.close(); });

  it('loads and shows the consent dialog', async () => {
    await openGame(page, server.url);
    const d = await dump(page);
    assert.equal(d.ui['consent.canvas/accept.button']?.active, true, 'the consent dialog is up');
    await picture(page, 'web-consent.png');
    assert.equal(inGame(d), false);
    const viewport = await page.$eval('meta[name=viewport]', (m) => m.content);
    assert.doesNotMatch(viewport, /maximum-scale|user-scalable/, 'the page can be zoomed');
    assert.deepEqual(page.problems, []);
  });

  it('opens the privacy policy in a new tab', async () => {
    const settings = JSON.parse(readFileSync(SITE + 'settings.json', 'utf8'));
    const opened = browser.waitForTarget((t) => t.url() === settings.privacy_policy_url, { timeout: 10000 });
    await touch(page, 'consent.canvas/privacy.button');
    const tab = await opened;
    assert.notEqual(tab, page.target());
    await (await tab.page())?.close();
    await page.bringToFront();
    assert.equal((await dump(page)).ui['consent.canvas/accept.button']?.active, true, 'the dialog waits');
  });

  it('takes the consent by a touch', async () => {
    await touch(page, 'consent.canvas/accept.button');
    const d = await until(page, inGame, 'the game scene after consent', 10000);
    assert.equal(d.ui['game.canvas/tap.area']?.active, true);
  });

  it('starts the sound after the first press, and its settings have no quit question', async () => {
    // The privacy link and the consent were presses: the browser lets the page sound by now.
    const d = await until(page, (x) => x.settings_manager?.sound_device_open, 'the sound after a press', 10000);
    assert.equal(d.settings_manager.can_quit, false);
    await touch(page, 'settings.button');
    const open = await until(page, (x) => x.ui['game.canvas/settings.menu']?.active, 'the settings panel');
    assert.equal(open.ui['game.canvas/settings.menu/quit.row']?.active, false, 'no quit row on a page');
    await touch(page, 'settings.menu/close.button');
    await until(page, (x) => !x.ui['game.canvas/settings.menu']?.active, 'the settings closed');
  });

  it('lifts on taps and completes a set', async () => {
    const start = await dump(page);
    assert.equal(start.game_manager.current_cash, 0);
    let d = start;
    let speed = 0;
    // Taps at about ten a second, a quick thumb on the middle of the screen, until a set pays.
    const at = await page.evaluate(() => window.irontap.locate('tap.area'));
    // A set takes some 25 s of game time; a slow machine draws fewer frames a second.
    const end = Date.now() + 240000;
    for (let i = 0; Date.now() < end && d.game_manager.current_cash === 0; i++) {
      await page.touchscreen.tap(at.x, at.y);
      await sleep(90);
      if (i % 10 === 9) {
        d = await dump(page);
        speed = Math.max(speed, d.tap_manager.click_speed);
      }
    }
    assert.ok(speed > 1, `taps counted (click speed ${speed})`);
    assert.ok(d.game_manager.current_cash > 0, 'a set paid cash');
    assert.ok(d.game_manager.current_level > 0, 'a set paid experience');
    assert.ok(d.log.every((e) => e.level !== 'error'), JSON.stringify(d.log));
    // Hundreds of taps, and the page neither scrolled, zoomed nor selected anything.
    const pageState = await page.evaluate(() => ({ x: window.scrollX, y: window.scrollY,
      zoom: window.visualViewport.scale, selected: String(window.getSelection()) }));
    assert.deepEqual(pageState, { x: 0, y: 0, zoom: 1, selected: '' });
  });

  it('pauses and saves when the tab goes to the background; a reload keeps the progress', async () => {
    const copies = (await storage(page)).copies;
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction((n) => {
      const s = window.irontap.storage();
      return document.hidden && s.copies > n && s.idle;
    }, { timeout: 10000, polling: 100 }, copies);  // no animation frames in a hidden tab
    beforeReload = (await dump(page)).game_manager;
    await other.close();
    await page.bringToFront();
    await page.reload({ waitUntil: 'load' });
    await waitFrames(page, 3);
    const d = await until(page, inGame, 'the game scene without the dialog again', 10000);
    for (const k of ['current_cash', 'current_level', 'reps_count'])
      assert.deepEqual(d.game_manager[k], beforeReload[k], k);
    // Closing the page saved once more, a moment later.
    assert.ok(d.game_manager.close_time >= beforeReload.close_time, d.game_manager.close_time);
    assert.equal((await storage(page)).kept, true);
  });

  it('starts with the network cut off after the first visit', async () => {
    await page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.ready;
      return r.active && navigator.serviceWorker.controller;
    }, { timeout: 15000, polling: 100 });
    await server.close();
    server = null;
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    await waitFrames(page, 30);
    const d = await until(page, inGame, 'the game scene offline', 10000);
    assert.equal(d.game_manager.current_cash, beforeReload.current_cash);
    await page.setOfflineMode(false);
  });

  it('draws the main screen with its HUD band', async () => {
    const shot = await picture(page, 'web-main-screen.png');
    const img = decodePng(shot);
    const scale = img.width / 390;
    assert.equal(scale, 2, 'drawn at the screen\'s own density');
    assert.equal(img.height, 844 * scale);
    const whole = region(img, 0, 0, img.width, img.height);
    assert.ok(whole.spread > 20, `a picture, not a flat screen (spread ${whole.spread.toFixed(1)})`);
    const band = await page.evaluate(() => window.irontap.locate('counter.bar'));
    assert.ok(band, 'the HUD band is on screen');
    const inBand = region(img, (band.x - band.w / 2) * scale, (band.y - band.h / 2) * scale, band.w * scale, band.h * scale);
    const below = region(img, (band.x - band.w / 2) * scale, (band.y + band.h) * scale, band.w * scale, band.h * scale);
    assert.ok(inBand.luma < below.luma - 25,
      `the dark band stands out above the scene (${inBand.luma.toFixed(0)} against ${below.luma.toFixed(0)})`);
  });
});

describe('a saved game with cash', () => {
  let server, context, page;
  before(async () => {
    server = await startServer({ root: SITE });
    context = await browser.createBrowserContext();
    page = await phonePage(context);
    // An earlier visit's files: consent given, 5000 cash, the page closed ten minutes ago.
    await page.goto(server.url + 'manifest.webmanifest');
    const closed = await page.evaluate(() => {
      const t = new Date(Date.now() - 600000);
      const two = (n) => String(n).padStart(2, '0');
      return `${t.getFullYear()}-${two(t.getMonth() + 1)}-${two(t.getDate())}T${two(t.getHours())}:` +
        `${two(t.getMinutes())}:${two(t.getSeconds())}.000`; // the game's local time
    });
    await putSavedFiles(page, { ...CONSENTED, 'save.json': JSON.stringify({ format: 1,
      components: { game_manager: { current_cash: 5000, current_level: 2.5, close_time: closed } } }) });
  });
  after(async () => {
    await context?.close();
    await server?.close();
  });

  it('credits the time away to the gold meter', async () => {
    await openGame(page, server.url);
    const d = await until(page, inGame, 'the game scene');
    // Ten of the meter's fifteen minutes.
    assert.ok(Math.abs(d.game_manager.gold_counter - 2 / 3) < 0.02, `gold meter ${d.game_manager.gold_counter}`);
    // Back after ten minutes: the welcome back holds the screen until it is closed.
    assert.equal(d.ui['game.canvas/welcome.card']?.active, true, 'the welcome-back card');
    await touch(page, 'welcome.card/ok.button');
    await until(page, (x) => !x.ui['game.canvas/welcome.card']?.active, 'the welcome-back card closed');
  });

  it('buys an upgrade by touch, closes the menu by mouse, and keeps the upgrade', async () => {
    let d = await until(page, inGame, 'the game scene');
    assert.equal(d.game_manager.current_cash, 5000);
    assert.equal(d.incremental_logic.lvl_power, 1);
    await touch(page, 'game.menu/menus/upgrade.button');
    await until(page, (x) => x.ui['game.canvas/upgrades.menu']?.active, 'the upgrade menu');
    await sleep(500); // the menu's own animation
    await picture(page, 'web-upgrade-menu.png');
    await touch(page, 'upgrades.list/power.row/button');
    d = await until(page, (x) => x.incremental_logic.lvl_power === 2, 'the power upgrade');
    assert.ok(d.game_manager.current_cash < 5000, 'the upgrade was paid for');
    const paid = d.game_manager.current_cash;
    // A mouse works as well as a finger.
    const close = await page.evaluate(() => window.irontap.locate('upgrades.menu/close.button'));
    await page.mouse.click(close.x, close.y);
    await until(page, (x) => !x.ui['game.canvas/upgrades.menu']?.active, 'the menu closed by a click');
    await page.waitForFunction(() => window.irontap.storage().idle, { timeout: 10000, polling: 100 });
    await page.reload({ waitUntil: 'load' });
    await waitFrames(page, 3);
    d = await until(page, inGame, 'the game scene after the reload');
    assert.equal(d.incremental_logic.lvl_power, 2);
    assert.equal(d.game_manager.current_cash, paid);
  });

  it('exports the saved game to the browser\'s clipboard and pastes it back', async () => {
    await context.overridePermissions(new URL(server.url).origin, ['clipboard-read', 'clipboard-write',
      'clipboard-sanitized-write']);
    await touch(page, 'settings.button');
    await until(page, (x) => x.ui['game.canvas/settings.menu']?.active, 'the settings panel');
    await touch(page, 'settings.menu/saves.button');
    await until(page, (x) => x.ui['game.canvas/saves.menu']?.active, 'the saved-game panel');
    await touch(page, 'saves.menu/export.button');
    const code = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(code, /^irontap-1-[A-Za-z0-9+/=]+-[0-9a-f]{8}$/);
    const before = (await dump(page)).game_manager.current_cash;
    await page.evaluate(() => navigator.clipboard.writeText('irontap-1-AAAA-00000000'));
    await touch(page, 'saves.menu/paste.button');
    let d = await until(page, (x) => /nothing was changed|damaged|checksum/.test(x.settings_manager.saves_message),
      'the damaged code refused');
    assert.equal(d.game_manager.current_cash, before);
    await page.evaluate((c) => navigator.clipboard.writeText(c), code);
    await touch(page, 'saves.menu/paste.button');
    d = await until(page, (x) => x.ui['game.canvas/saves.menu']?.active === false, 'the game reloaded from the code');
    assert.equal(d.game_manager.current_cash, before);
  });
});

describe('a browser that asks for reduced motion', () => {
  let server, context, page;
  before(async () => {
    server = await startServer({ root: SITE });
    context = await browser.createBrowserContext();
    page = await phonePage(context);
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await page.goto(server.url + 'manifest.webmanifest');
    await putSavedFiles(page, CONSENTED);
  });
  after(async () => {
    await context?.close();
    await server?.close();
  });

  it('has reduce motion on until the player chooses', async () => {
    await openGame(page, server.url);
    let d = await until(page, inGame, 'the game scene');
    assert.equal(d.settings_manager.reduce_motion, true, 'the browser\'s wish');
    await touch(page, 'settings.button');
    await until(page, (x) => x.ui['game.canvas/settings.menu']?.active, 'the settings panel');
    const copies = (await storage(page)).copies;
    await touch(page, 'settings.menu/motion.row/button');
    d = await until(page, (x) => x.settings_manager.reduce_motion === false, 'the player\'s choice');
    await page.waitForFunction((n) => {
      const st = window.irontap.storage();
      return st.copies > n && st.idle;
    }, { timeout: 10000, polling: 100 }, copies); // the choice is in the browser's storage
    await openGame(page, server.url); // a reload: the choice stands against the browser's wish
    d = await until(page, inGame, 'the game scene again');
    assert.equal(d.settings_manager.reduce_motion, false);
  });
});

describe('storage the browser refuses', () => {
  let server, context, page;
  before(async () => {
    server = await startServer({ root: SITE });
    context = await browser.createBrowserContext();
    page = await phonePage(context);
    // As in some private windows: IndexedDB is there, but opening it fails.
    await page.evaluateOnNewDocument(() => {
      const refuse = { open() { throw new DOMException('storage refused', 'SecurityError'); } };
      Object.defineProperty(window, 'indexedDB', { get: () => refuse });
    });
  });
  after(async () => {
    await context?.close();
    await server?.close();
  });

  it('plays on and says once that progress will not be kept', async () => {
    await openGame(page, server.url);
    const notice = await page.$eval('#notice', (el) => ({ text: el.textContent, hidden: el.hidden }));
    assert.match(notice.text, /progress will not be kept/);
    assert.equal(notice.hidden, false);
    await touch(page, 'consent.canvas/accept.button');
    await until(page, inGame, 'the game scene', 10000);
    for (let i = 0; i < 5; i++) await touch(page, 'tap.area');
    await waitFrames(page, (await stats(page)).frames + 10);
    const s = await storage(page);
    assert.equal(s.kept, false);
    assert.ok(s.copies > 0, 'the game kept saving');
    assert.equal(s.notices, 1, 'said once, though no save reached the storage');
    assert.ok((await dump(page)).tap_manager.clickTimestamps > 0, 'the taps were played');
  });
});

describe('remote tuning through the browser\'s fetch', () => {
  let server, context, page;
  let answer = 'values'; // how the tuning address answers: values | 503 | silence
  const hanging = [];
  before(async () => {
    server = await startServer({
      root: SITE,
      route: (req, res) => {
        const path = new URL(req.url, 'http://x').pathname;
        if (path === '/settings.json') {
          res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-cache' });
          res.end(JSON.stringify({ remote_config_url: `http://${req.headers.host}/tuning.json` }));
          return true;
        }
        if (path !== '/tuning.json') return false;
        if (answer === 'values') res.writeHead(200, { 'Content-Type': 'application/json' }).end('{"set_cash_mult": 7.5}');
        else if (answer === '503') res.writeHead(503).end();
        else hanging.push(res); // never answers: the fetch's own timeout ends it
        return true;
      },
    });
    context = await browser.createBrowserContext();
    page = await phonePage(context);
    await page.goto(server.url + 'manifest.webmanifest');
    await putSavedFiles(page, CONSENTED);
  });
  after(async () => {
    for (const res of hanging) res.destroy();
    await context?.close();
    await server?.close();
  });

  const tuned = (d) => inGame(d) && d.incremental_logic.set_cash_mult === 7.5;

  it('applies fetched values', async () => {
    await openGame(page, server.url);
    await until(page, tuned, 'the fetched value', 15000);
    // Kept for later visits once IndexedDB has it (a page closed within that moment would lose it).
    await page.waitForFunction(() => window.irontap.storage().idle, { timeout: 10000, polling: 100 });
  });

  it('keeps the stored values when the address answers an error', async () => {
    answer = '503';
    await page.reload({ waitUntil: 'load' });
    const d = await until(page, (x) => inGame(x) && x.log.some((e) => /answered HTTP 503/.test(e.message)),
      'the failed fetch in the log', 15000);
    assert.equal(d.incremental_logic.set_cash_mult, 7.5, 'the stored value of the earlier fetch');
  });

  it('gives up after the timeout when the address never answers', async () => {
    answer = 'silence';
    await page.reload({ waitUntil: 'load' });
    const t0 = Date.now();
    const d = await until(page, (x) => inGame(x) && x.log.some((e) => /CONFIG: fetch from .* failed/.test(e.message)),
      'the timed-out fetch in the log', 20000);
    const waited = (Date.now() - t0) / 1000;
    assert.ok(waited > 3, `the fetch waited for its timeout (${waited.toFixed(1)} s)`);
    assert.equal(d.incremental_logic.set_cash_mult, 7.5);
  });
});
