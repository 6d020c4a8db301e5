// The page's accessible layer in a real browser: axe-core finds no WCAG 2.2 A/AA fault on the
// main screen, each menu and each card; the accessibility tree holds a named button for every
// button of the screen the game's dump lists, with its state; Tab gives a twin the browser's
// focus and Enter on it presses the game's button; the live region says a paid set and a level up.
//   make web && make web-test
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { startServer } from '../../front/web/serve.mjs';
import { SITE, axeViolations, decodePng, dump, region, launch, openGame, phonePage, putSavedFiles, sleep, touch, until } from './harness.mjs';

if (!existsSync(SITE + 'index.html')) throw new Error(`no web build in ${SITE}: run make web first`);

const open = (path) => (d) => d.ui[`game.canvas/${path}`]?.active === true;
const shut = (path) => (d) => d.ui[`game.canvas/${path}`]?.active !== true;

function namedButtons(node, out = []) {
  if (node.role === 'button') out.push({ name: node.name, disabled: node.disabled === true });
  for (const c of node.children || []) namedButtons(c, out);
  return out;
}

// The layer holds, outside anything inert, a named twin for each button the dump lists as active
// and interactable within `scope` (a panel or card; the whole screen when null), with the state.
async function checkScreen(page, what, scope) {
  await sleep(400); // the layer follows the game within a few frames; a menu's own animation
  await closeAd(page);
  const d = await dump(page);
  const twins = await page.$$eval('#layer .twin', (els) => els.filter((el) => !el.closest('[inert]'))
    .map((el) => ({ path: el.dataset.path, name: el.getAttribute('aria-label'), disabled: el.getAttribute('aria-disabled') === 'true' })));
  const tree = namedButtons(await page.accessibility.snapshot());
  const prefix = scope ? `game.canvas/${scope}/` : '';
  const listed = Object.entries(d.ui).filter(([p, e]) => e.active && e.interactable === true && p.startsWith(prefix));
  assert.ok(listed.length > 0, `${what}: buttons in the dump`);
  for (const [path] of listed) {
    const twin = twins.find((t) => t.path === path);
    assert.ok(twin, `${what}: a twin for ${path} (twins: ${twins.map((t) => t.path).join(', ')})`);
    assert.equal(twin.disabled, false, `${what}: ${path} acts`);
    assert.ok(/[a-z]/i.test(twin.name), `${what}: ${path} is named (${twin.name})`);
  }
  for (const t of twins) {
    assert.equal(d.ui[t.path]?.interactable, !t.disabled, `${what}: ${t.path} says its state (${t.name})`);
    // The gold button's clock may tick between the two reads.
    const clockless = (n) => n.replace(/\d+:\d+/, 'm:ss');
    const inTree = tree.filter((b) => clockless(b.name) === clockless(t.name));
    assert.equal(inTree.length, 1, `${what}: one button named "${t.name}" in the accessibility tree`);
    assert.equal(inTree[0].disabled, t.disabled, `${what}: "${t.name}" disabled as in the game`);
  }
  assert.equal(tree.length, twins.length, `${what}: no other buttons in the tree (${tree.map((b) => b.name).join(' | ')})`);
  assert.deepEqual(await axeViolations(page), [], `${what}: axe`);
  return twins;
}

// A full-screen ad that came up is closed as a screen reader user would: its close twin, once it
// is there, activated (an activation by assistive technology is a click on the twin). It is a card
// of the layer too, so it is checked as one the first time.
let adChecked = false;
async function closeAd(page) {
  const adClose = '#layer-card .twin[data-path="ad/close"]';
  if (!(await page.$(adClose))) return;
  if (!adChecked) {
    adChecked = true;
    assert.deepEqual(await axeViolations(page), [], 'an ad: axe');
  }
  await page.waitForFunction((sel) => !document.querySelector(sel)?.hasAttribute('aria-disabled'), { timeout: 10000, polling: 100 }, adClose);
  await page.$eval(adClose, (el) => el.click());
  await page.waitForFunction((sel) => !document.querySelector(sel), { timeout: 10000, polling: 100 }, adClose);
}

// A touch on a game element, after any ad that holds the screen.
async function press(page, path) {
  await closeAd(page);
  return touch(page, path);
}

let browser, server;
before(async () => {
  browser = await launch();
  server = await startServer({ root: SITE });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

describe('the accessible layer', () => {
  let context, page;
  before(async () => {
    context = await browser.createBrowserContext();
    page = await phonePage(context);
    await page.evaluateOnNewDocument(() => {
      // Every announcement the live region makes, as a screen reader would hear it.
      window.heard = [];
      document.addEventListener('DOMContentLoaded', () => {
        const region = document.getElementById('said');
        if (region) new MutationObserver(() => window.heard.push(region.textContent)).observe(region, { childList: true, characterData: true, subtree: true });
      });
    });
    await page.goto(server.url + 'manifest.webmanifest');
    const closed = await page.evaluate(() => {
      const t = new Date(Date.now() - 600000);
      const two = (n) => String(n).padStart(2, '0');
      return `${t.getFullYear()}-${two(t.getMonth() + 1)}-${two(t.getDate())}T${two(t.getHours())}:` +
        `${two(t.getMinutes())}:${two(t.getSeconds())}.000`;
    });
    // One repetition short of a set, just short of a level, with cash for the first upgrade.
    await putSavedFiles(page, { 'prefs.json': JSON.stringify({ GDPR: 1 }), 'save.json': JSON.stringify({ format: 1,
      components: { game_manager: { current_cash: 100, current_level: 0.97, reps_count: 9, close_time: closed } } }) });
    await openGame(page, server.url);
    await until(page, (d) => d.game_manager !== undefined, 'the game scene');
  });
  after(async () => { await context?.close(); });

  it('names every button of the main screen, each menu and each card, and axe finds no fault', async () => {
    await until(page, open('welcome.card'), 'the welcome-back card');
    const card = await checkScreen(page, 'welcome card', 'welcome.card');
    assert.ok(await page.$eval('#layer-hud', (el) => el.inert), 'the card makes the rest of the layer inert');
    assert.match(await page.$eval('#layer-card', (el) => el.getAttribute('aria-labelledby') && el.textContent), /welcome back/i);
    assert.equal(card.length, 1);
    await press(page, 'welcome.card/ok.button');
    await until(page, shut('welcome.card'), 'the card closed');
    const main = await checkScreen(page, 'main screen', null);
    assert.ok(main.some((t) => /^Power/.test(t.name) === false && /^Upgrade/.test(t.name)), 'the UPGRADE twin');
    const menus = [
      ['upgrades.menu', 'game.menu/menus/upgrade.button'],
      ['load.menu', 'game.menu/menus/load.button'],
      ['challenge.menu', 'game.menu/menus/challenge.button'],
      ['help.menu', 'help.button'],
      ['settings.menu', 'settings.button'],
      ['stats.menu', 'settings.menu/stats.button'],
      ['saves.menu', 'settings.menu/saves.button'],
    ];
    for (const [menu, button] of menus) {
      if (menu === 'saves.menu' || menu === 'stats.menu') {
        await press(page, 'settings.button');
        await until(page, open('settings.menu'), 'the settings panel');
      }
      await press(page, button);
      await until(page, open(menu), menu);
      const twins = await checkScreen(page, menu, menu);
      assert.equal(await page.$eval('#layer-panel h2', (h) => h.textContent.length > 0), true, `${menu} has a heading`);
      if (menu === 'upgrades.menu') {
        const power = twins.find((t) => t.path.includes('power.row'));
        assert.match(power.name, /^Power, level \d+, .*price \d+$/, 'an affordable upgrade');
        const dear = twins.find((t) => t.path.includes('recovery.row'));
        assert.match(dear.name, /level \d+, .*cannot afford$/, 'an upgrade out of reach says so');
      }
      if (menu === 'saves.menu') {
        await press(page, 'saves.menu/reset.button');
        await until(page, open('reset.card'), 'the reset card');
        await checkScreen(page, 'reset card', 'reset.card');
        await press(page, 'reset.card/stay.button');
        await until(page, shut('reset.card'), 'the reset card closed');
      }
      await press(page, `${menu}/close.button`);
      await until(page, shut(menu), `${menu} closed`);
    }
    // The saved-game panel goes back to the settings panel, which covers the menu bar.
    if ((await dump(page)).ui['game.canvas/settings.menu']?.active) {
      await press(page, 'settings.menu/close.button');
      await until(page, shut('settings.menu'), 'the settings panel closed');
    }
    // A challenge given up: the question, then the loss card.
    await press(page, 'game.menu/menus/challenge.button');
    await until(page, open('challenge.menu'), 'the challenge menu');
    await sleep(500); // the menu's own animation
    await press(page, 'challenge.menu/start.button');
    await sleep(300);
    await closeAd(page); // one may come before the challenge
    await until(page, (d) => d.game_manager.challenge_mode, 'the challenge');
    await page.keyboard.press('Escape');
    await until(page, open('give.up.card'), 'the give-up question');
    await checkScreen(page, 'give-up card', 'give.up.card');
    await press(page, 'give.up.card/quit.button');
    await until(page, open('challenge.end.screen'), 'the result card');
    await sleep(1500); // its buttons fade in
    await checkScreen(page, 'result card', 'challenge.end.screen');
    const heard = await page.evaluate(() => window.heard.join(' | '));
    assert.match(heard, /ready/i, `the countdown was said (${heard})`);
    assert.deepEqual(page.problems.filter((p) => !/favicon|404/.test(p)), []);
  });

  it('gives a twin the browser\'s focus by Tab, and Enter on UPGRADE opens the menu', async () => {
    for (const b of ['no.btn', 'double.btn']) {
      const d = await dump(page);
      const e = d.ui[`game.canvas/challenge.end.screen/${b}`];
      if (e?.active && e.interactable) {
        await press(page, `challenge.end.screen/${b}`);
        break;
      }
    }
    await until(page, shut('challenge.end.screen'), 'the result card closed');
    await sleep(300);
    await closeAd(page);
    // The game's ring round UPGRADE: the edge just outside the button, before and with the focus.
    const at = await page.evaluate(() => window.irontap.locate('game.menu/menus/upgrade.button'));
    const edge = async () => {
      await sleep(300);
      const img = decodePng(await page.screenshot({ type: 'png' }));
      const k = img.width / 390;
      return region(img, (at.x - at.w / 2 - 4) * k, (at.y - at.h / 4) * k, 3 * k, (at.h / 2) * k).luma;
    };
    const bare = await edge();
    let focused = '';
    const went = [];
    for (let i = 0; i < 12 && !/^Upgrade/.test(focused); i++) {
      await page.keyboard.press('Tab');
      focused = await page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? '');
      went.push(focused);
    }
    assert.match(focused, /^Upgrade/, `Tab reached the UPGRADE twin (${went.join(' | ')})`);
    const ringed = await edge();
    assert.ok(Math.abs(ringed - bare) > 30, `the game draws its ring there (edge ${bare.toFixed(0)} -> ${ringed.toFixed(0)})`);
    const d = await dump(page);
    assert.equal(d.ui['game.canvas/upgrades.menu'].active, false);
    await page.keyboard.press('Enter');
    await until(page, open('upgrades.menu'), 'the menu opened by Enter');
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('twin')), true, 'the focus stays');
    await page.keyboard.press('Escape'); // off the twin first
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('twin') ?? false), false);
    await page.keyboard.press('Escape'); // then the game's: the panel closes
    await until(page, shut('upgrades.menu'), 'the menu closed by Escape');
  });

  it('says a paid set and a level up in the live region', async () => {
    const at = await page.evaluate(() => window.irontap.locate('tap.area'));
    const end = Date.now() + 60000;
    let heard = '';
    for (let i = 0; Date.now() < end && !(/Set paid/.test(heard) && /Level up/.test(heard)); i++) {
      if (i % 10 === 0) await closeAd(page);
      await page.touchscreen.tap(at.x, at.y);
      await sleep(90);
      heard = await page.evaluate(() => window.heard.join(' | '));
    }
    assert.match(heard, /Set paid: \+\d+ cash, \d+ in all/);
    assert.match(heard, /Level up: level 1/);
  });
});
