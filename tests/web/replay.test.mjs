// Replays on the web: a session played in the page by touch (consent, taps at an uneven pace, a
// menu opened and closed, "report a problem"), the report the page downloads replayed inside the
// same build, watched through a ?replay= page, and replayed by the desktop build, whose
// checkpoints say whether the two builds' arithmetic agrees.
//   make web && make web-test
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startServer } from '../../front/web/serve.mjs';
import { SITE, dump, launch, openGame, phonePage, sleep, touch, until } from './harness.mjs';

if (!existsSync(SITE + 'index.html')) throw new Error(`no web build in ${SITE}: run make web first`);
const DESKTOP = new URL('../../build/irontap', import.meta.url).pathname;
const inGame = (d) => d && d.game_manager !== undefined;
// Taps of the session (IRONTAP_REPLAY_TAPS=600 plays some minutes: sets, purchases, a boost).
const TAPS = Number(process.env.IRONTAP_REPLAY_TAPS ?? 40);

describe('a session recorded in the browser', () => {
  let browser, server, context, page, downloads, report;
  const served = new Map(); // path -> text, for the ?replay= page
  before(async () => {
    browser = await launch();
    server = await startServer({
      root: SITE,
      route: (req, res) => {
        const text = served.get(new URL(req.url, 'http://x').pathname);
        if (text === undefined) return false;
        res.writeHead(200, { 'Content-Type': 'application/x-ndjson' }).end(text);
        return true;
      },
    });
    context = await browser.createBrowserContext();
    page = await phonePage(context);
    downloads = mkdtempSync(join(tmpdir(), 'irontap-downloads-'));
    // Downloads of this context land in a folder of the test's own.
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (downloads) rmSync(downloads, { recursive: true, force: true });
  });

  it('is played by touch and reported through the settings panel', async () => {
    await openGame(page, server.url);
    await touch(page, 'consent.canvas/accept.button');
    await until(page, inGame, 'the game scene after consent', 10000);
    const at = await page.evaluate(() => window.irontap.locate('tap.area'));
    // An uneven thumb: bursts and pauses, so that frames and presses fall unevenly.
    for (let i = 0; i < TAPS; i++) {
      await page.touchscreen.tap(at.x + (i % 5) * 7, at.y - (i % 3) * 11);
      await sleep(i % 7 === 6 ? 400 : 60 + (i % 4) * 30);
    }
    await touch(page, 'game.menu/menus/upgrade.button');
    await until(page, (d) => d.ui['game.canvas/upgrades.menu']?.active, 'the upgrade menu');
    await sleep(300);
    await touch(page, 'upgrades.menu/close.button');
    await until(page, (d) => !d.ui['game.canvas/upgrades.menu']?.active, 'the upgrade menu closed');
    await touch(page, 'settings.button');
    await until(page, (d) => d.ui['game.canvas/settings.menu']?.active, 'the settings panel');
    await touch(page, 'settings.menu/report.row/button');
    const end = Date.now() + 15000;
    let files = [];
    while (Date.now() < end && !(files = readdirSync(downloads).filter((f) => f.endsWith('.jsonl'))).length) await sleep(100);
    assert.equal(files.length, 1, `the page downloads the report (${JSON.stringify((await dump(page)).log?.slice(-3))})`);
    report = readFileSync(join(downloads, files[0]), 'utf8');
    assert.match(report.split('\n')[0], /"irontap_recording"/);
    const recorded = await page.evaluate(() => window.irontap.recording());
    assert.ok(recorded.length > 0 && report.startsWith(recorded.split('\n')[0]), 'the report is this session');
    assert.deepEqual(page.problems, []);
  });

  it('replays in the same build, beside the running game, without touching its data', async () => {
    assert.ok(report, 'a report from the session above');
    const before = await dump(page);
    const r = await page.evaluate((t) => window.irontap.replay(t), report);
    assert.equal(r.status, 0, r.said);
    assert.match(r.said, /^replay matches the recording \(\d+ frames\)/);
    const frames = Number(/\((\d+) frames\)/.exec(r.said)[1]);
    assert.ok(frames > 100, `${frames} frames replayed`);
    // The page's own game goes on as it was.
    const now = await dump(page);
    assert.ok(now.game_manager.current_cash >= before.game_manager.current_cash);
    assert.equal(now.ui['game.canvas/settings.menu']?.active, before.ui['game.canvas/settings.menu']?.active);
  });

  it('is watched at its pace through a ?replay= page', async () => {
    served.set('/recordings/report.jsonl', report);
    const watch = await phonePage(context);
    await watch.goto(server.url + '?replay=recordings/report.jsonl', { waitUntil: 'load' });
    const said = await watch.waitForFunction(() => window.irontap && window.irontap.replayResult(),
      { timeout: 120000, polling: 250 });
    assert.match(await said.jsonValue(), /^replay matches the recording \(\d+ frames\)/);
    await watch.close();
  });

  it('replays on the desktop, whose checkpoints say where the builds depart, if anywhere', { skip: !existsSync(DESKTOP) && 'no desktop build' }, () => {
    const file = join(downloads, 'from-the-web.jsonl');
    writeFileSync(file, report);
    let status = 0, said;
    try {
      said = execFileSync(DESKTOP, ['--replay', file, '--headless'], { encoding: 'utf8' });
    } catch (e) {
      status = e.status;
      said = String(e.stdout) + String(e.stderr);
    }
    // Either verdict is a finding; a refusal (2) or a failure (1) is a fault.
    assert.ok(status === 0 || status === 3, `exit ${status}: ${said}`);
    assert.match(said, status === 0 ? /replay matches the recording/ : /departs at frame \d+: /);
    console.log(`desktop replay of a web recording: ${said.trim()}`);
  });
});
