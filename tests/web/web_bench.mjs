// Figures of the web build in Debian's headless Chromium at a phone's size (make web-bench):
//   - what a first visit transfers: the .wasm, .js and .data gzipped (goal: under 2 MB), and what
//     the browser actually received from a compressing server, every file of the page included, and
//     what the server sent in all (the service worker's copies too);
//   - page load to the first drawn frame (navigation start to the end of the first game frame),
//     over fresh visits (goal: under 1 s);
//   - while a finger taps ten times a second, the work of a game frame (events, game, GL calls) and
//     how far apart frames come (the game asks for 30 a second), at 2 and 3 device pixels a CSS
//     pixel. SwiftShader draws on the CPU here: at 3x its compositing, not the game, sets the rate.
//   node tests/web/web_bench.mjs [--visits N] [--seconds S] [--json FILE]
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { startServer } from '../../front/web/serve.mjs';
import { PHONE, SITE, launch, openGame, phonePage, putSavedFiles, sleep, stats, until } from './harness.mjs';

const arg = (name, dflt) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : dflt;
};
const VISITS = Number(arg('--visits', 5));
const SECONDS = Number(arg('--seconds', 10));
const JSON_OUT = arg('--json', '');

const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const ms = (n) => `${n.toFixed(1)} ms`;
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor((a.length - 1) / 2)];

const figures = { files: {} };
let gz = 0;
const names = JSON.parse(readFileSync(join(SITE, 'files.json'), 'utf8')); // the build's hashed names
for (const f of ['irontap.wasm', 'irontap.js', 'irontap.data']) {
  const raw = readFileSync(join(SITE, names[f]));
  const z = gzipSync(raw, { level: 9 }).length;
  figures.files[f] = { bytes: raw.length, gzipped: z };
  gz += z;
}
figures.gzipped_total = gz;

const server = await startServer({ root: SITE });
const browser = await launch();
try {
  // Fresh visits: each in a context of its own (no cache, no service worker, no saved game).
  const loads = [];
  for (let v = 0; v < VISITS; v++) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context);
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    let received = 0;
    cdp.on('Network.loadingFinished', (e) => { received += e.encodedDataLength; });
    await openGame(page, server.url);
    // The service worker's own copies are not the page's transfer, but the server counts them.
    await page.waitForFunction(async () => (await navigator.serviceWorker.ready).active, { timeout: 15000, polling: 100 });
    await sleep(300);
    loads.push({ first_frame_ms: (await stats(page)).first_frame_ms, received, sent: server.sent.splice(0).reduce((n, r) => n + r.bytes, 0) });
    await context.close();
  }
  figures.first_frame_ms = loads.map((l) => l.first_frame_ms);
  figures.received_bytes = loads[0].received;
  figures.server_sent_bytes = loads.map((l) => l.sent);

  // Tapping in the game scene, consent already given, at two and three device pixels a CSS pixel.
  figures.tapping = [];
  for (const dpr of [2, 3]) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, { ...PHONE, deviceScaleFactor: dpr });
    await page.goto(server.url + 'manifest.webmanifest');
    await putSavedFiles(page, { 'prefs.json': JSON.stringify({ GDPR: 1 }) });
    await openGame(page, server.url);
    await until(page, (d) => d.game_manager !== undefined, 'the game scene');
    const at = await page.evaluate(() => window.irontap.locate('tap.area'));
    await sleep(1000);
    const before = await stats(page, true);
    const t0 = Date.now();
    while (Date.now() - t0 < SECONDS * 1000) {
      await page.touchscreen.tap(at.x, at.y);
      await sleep(100);
    }
    const after = await stats(page);
    figures.tapping.push({ dpr, seconds: SECONDS, frames: after.frames - before.frames, work_ms: after.work_ms,
      interval_ms: after.interval_ms });
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}

const f = figures;
console.log('web build in headless Chromium (SwiftShader: GL on the CPU), 390x844 CSS px');
for (const [name, v] of Object.entries(f.files)) console.log(`  ${name.padEnd(14)} ${kb(v.bytes).padStart(8)}  gzipped ${kb(v.gzipped).padStart(7)}`);
console.log(`  .wasm+.js+.data gzipped: ${kb(f.gzipped_total)} (goal under 2048 KB)`);
console.log(`  a first visit received:  ${kb(f.received_bytes)} (every file, from a compressing server)`);
console.log(`  the server sent:         ${kb(median(f.server_sent_bytes))} a first visit (median; the worker's copies too)`);
console.log(`  load to first frame:     median ${ms(median(f.first_frame_ms))}, ` +
  `min ${ms(Math.min(...f.first_frame_ms))}, max ${ms(Math.max(...f.first_frame_ms))} over ${f.first_frame_ms.length} visits (goal under 1000 ms)`);
for (const t of f.tapping) {
  const w = t.work_ms, iv = t.interval_ms;
  console.log(`  tapping at ${t.dpr}x: frame work mean ${ms(w.mean)}, p95 ${ms(w.p95)}, max ${ms(w.max)}; ` +
    `frames every ${ms(iv.p50)} (p95 ${ms(iv.p95)}), ${(t.frames / t.seconds).toFixed(1)} a second`);
}
if (JSON_OUT) writeFileSync(JSON_OUT, JSON.stringify(f, null, 2) + '\n');
