// A host's checklist for the web build (make check-site URL=https://...): fetches the page, the
// manifest and its icons, the service worker, the game's files and the build settings as a
// browser would, and says what is wrong. Exit status 1 when something would break the game for a
// player; things to finish (placeholder legal links) are named but do not fail.
//   node front/web/check-site.mjs URL
const url = process.argv[2];
if (!url) {
  console.error('usage: check-site.mjs URL   (the address of the page, e.g. https://example.org/irontap/)');
  process.exit(2);
}
const base = new URL(url.endsWith('/') || url.endsWith('.html') ? url : url + '/');
let problems = 0;
const ok = (what) => console.log(`ok       ${what}`);
const bad = (what) => { problems++; console.log(`PROBLEM  ${what}`); };
const todo = (what) => console.log(`to do    ${what}`);

async function get(path) {
  const at = new URL(path, base);
  try {
    const r = await fetch(at, { headers: { 'Accept-Encoding': 'br, gzip' }, redirect: 'follow' });
    const body = Buffer.from(await r.arrayBuffer());
    return { at, r, body, type: (r.headers.get('content-type') || '').split(';')[0].trim() };
  } catch (e) {
    bad(`${at}: could not be fetched (${e.cause?.code || e.message})`);
    return null;
  }
}

function expect(got, name, types) {
  if (!got) return false;
  if (!got.r.ok) {
    bad(`${name}: HTTP ${got.r.status} at ${got.at}`);
    return false;
  }
  if (types && !types.includes(got.type)) {
    bad(`${name}: served as "${got.type || 'no type'}"; it must be ${types.join(' or ')}`);
    return false;
  }
  ok(`${name} (${got.type}, ${got.body.length} bytes)`);
  return true;
}

const secure = base.protocol === 'https:' || ['localhost', '127.0.0.1', '[::1]'].includes(base.hostname);
if (secure) ok(`${base.protocol === 'https:' ? 'HTTPS' : 'localhost'}: the service worker (offline play, updates) may run`);
else bad('not HTTPS: browsers run no service worker there, so no offline play and no update notice');

const page = await get('');
if (expect(page, 'the page', ['text/html'])) {
  const html = page.body.toString('utf8');
  const files = /IRONTAP_FILES = (\{[^}]*\})/.exec(html);
  const names = files ? JSON.parse(files[1]) : {};
  if (!files) bad('the page names no game files (is this the build\'s index.html?)');
  const wasm = await get(names['irontap.wasm'] || 'irontap.wasm');
  if (expect(wasm, 'the game (.wasm)', ['application/wasm'])) {
    const enc = wasm.r.headers.get('content-encoding');
    if (enc === 'br' || enc === 'gzip') ok(`the game is sent compressed (${enc})`);
    else bad('the game (.wasm) is sent uncompressed: turn on gzip or brotli for .wasm, .js and .data (about 2.2 MB instead of 0.6)');
    const cache = wasm.r.headers.get('cache-control') || '';
    if (/max-age=\d{6,}/.test(cache)) ok('the hashed files may be kept long (Cache-Control ' + cache + ')');
    else todo(`the hashed files (irontap.*.wasm/.js/.data) could be kept for a year: Cache-Control "${cache || 'none'}"`);
  }
  expect(await get(names['irontap.js'] || 'irontap.js'), 'the game\'s script (.js)', ['text/javascript', 'application/javascript']);
  expect(await get(names['irontap.data'] || 'irontap.data'), 'the game\'s data (.data)');
}

const manifest = await get('manifest.webmanifest');
if (expect(manifest, 'the manifest', ['application/manifest+json', 'application/json'])) {
  let icons = [];
  try {
    icons = JSON.parse(manifest.body.toString('utf8')).icons || [];
  } catch {
    bad('the manifest is not JSON');
  }
  for (const icon of icons) expect(await get(icon.src), `the icon ${icon.src}`, ['image/png']);
}

expect(await get('sw.js'), 'the service worker', ['text/javascript', 'application/javascript']);

const settings = await get('settings.json');
if (expect(settings, 'the build settings', ['application/json'])) {
  let s = {};
  try {
    s = JSON.parse(settings.body.toString('utf8'));
  } catch {
    bad('settings.json is not JSON');
  }
  for (const k of ['privacy_policy_url', 'terms_url', 'cookies_url']) {
    if (!s[k]) bad(`settings.json has no ${k}`);
    else if (/\.example\b/.test(new URL(s[k], base).hostname)) todo(`settings.json: ${k} is a placeholder (${s[k]}); put the real page there`);
    else ok(`settings.json: ${k}`);
  }
}

console.log(problems ? `${problems} problem(s)` : 'no problems');
process.exit(problems ? 1 : 0);
