// Lays out the web build's site: irontap.js/.wasm/.data from the link step under names that carry
// a hash of their contents (a host may keep them for ever), the page stamped with those names and
// sizes, its manifest, the build settings, the home-screen icons (drawn here, in code: a barbell
// on the game's dark ground) and the service worker stamped with this build's files and their hash.
//   node make-site.mjs PAGE_DIR SETTINGS_JSON LINK_DIR SITE_DIR
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants as zlib, deflateSync } from 'node:zlib';

const [pageDir, settingsFile, linked, site] = process.argv.slice(2);
if (!site) {
  console.error('usage: make-site.mjs PAGE_DIR SETTINGS_JSON LINK_DIR SITE_DIR');
  process.exit(2);
}

// --- PNG, 8-bit RGBA ---------------------------------------------------------------------------
const CRC = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
function png(size, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

// --- the icon: shapes in a unit square (y down), 4x4 samples a pixel ---------------------------
const GROUND = [16, 20, 24];
const shapes = [
  // Everything sits inside the central 80 %, the part a maskable icon always shows.
  { color: [34, 42, 52], inside: (x, y) => (x - 0.5) ** 2 + (y - 0.5) ** 2 < 0.36 ** 2 },
  { color: [200, 206, 214], inside: (x, y) => Math.abs(y - 0.5) < 0.022 && Math.abs(x - 0.5) < 0.33 }, // bar
  ...[-1, 1].flatMap((side) => [
    { color: [242, 178, 51], inside: (x, y) => roundRect(x, y, 0.5 + side * 0.19, 0.5, 0.045, 0.17, 0.02) },
    { color: [214, 146, 30], inside: (x, y) => roundRect(x, y, 0.5 + side * 0.255, 0.5, 0.035, 0.12, 0.015) },
    { color: [200, 206, 214], inside: (x, y) => roundRect(x, y, 0.5 + side * 0.31, 0.5, 0.012, 0.04, 0.006) },
  ]),
];
function roundRect(x, y, cx, cy, hw, hh, r) {
  const dx = Math.max(Math.abs(x - cx) - (hw - r), 0);
  const dy = Math.max(Math.abs(y - cy) - (hh - r), 0);
  return dx * dx + dy * dy < r * r;
}
function icon(size) {
  const out = Buffer.alloc(size * size * 4);
  const S = 4;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      const sum = [0, 0, 0];
      for (let sy = 0; sy < S; sy++) {
        for (let sx = 0; sx < S; sx++) {
          const x = (px + (sx + 0.5) / S) / size, y = (py + (sy + 0.5) / S) / size;
          let c = GROUND;
          for (const s of shapes) if (s.inside(x, y)) c = s.color;
          for (let k = 0; k < 3; k++) sum[k] += c[k];
        }
      }
      const o = (py * size + px) * 4;
      for (let k = 0; k < 3; k++) out[o + k] = Math.round(sum[k] / (S * S));
      out[o + 3] = 255;
    }
  }
  return png(size, out);
}

// --- the site ------------------------------------------------------------------------------------
mkdirSync(site, { recursive: true });
const sha = (buf) => createHash('sha256').update(buf).digest('hex');
// The large files under hashed names; an earlier build's are removed, and so are unhashed ones.
const hashed = {}, sizes = {};
for (const f of readdirSync(site)) if (/^irontap(\.[0-9a-f]{12})?\.(js|wasm|data)(\.br)?$/.test(f)) rmSync(join(site, f));
for (const f of ['irontap.js', 'irontap.wasm', 'irontap.data']) {
  const body = readFileSync(join(linked, f));
  const dot = f.lastIndexOf('.');
  hashed[f] = `${f.slice(0, dot)}.${sha(body).slice(0, 12)}${f.slice(dot)}`;
  sizes[f] = body.length;
  writeFileSync(join(site, hashed[f]), body);
  // Compressed once here at brotli's best, for a host (and make serve-web) to send as it is.
  writeFileSync(join(site, hashed[f] + '.br'), brotliCompressSync(body, { params: {
    [zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_SIZE_HINT]: body.length } }));
}
const page = readFileSync(join(pageDir, 'index.html'), 'utf8')
  .replace('{/*@SIZES@*/}', JSON.stringify({ 'irontap.wasm': sizes['irontap.wasm'], 'irontap.data': sizes['irontap.data'] }))
  .replace('{/*@FILES@*/}', JSON.stringify(hashed));
writeFileSync(join(site, 'index.html'), page);
// What the tests and the figures read: this build's names.
writeFileSync(join(site, 'files.json'), JSON.stringify(hashed, null, 2) + '\n');
copyFileSync(join(pageDir, 'manifest.webmanifest'), join(site, 'manifest.webmanifest'));
copyFileSync(settingsFile, join(site, 'settings.json'));
for (const size of [192, 512]) writeFileSync(join(site, `icon-${size}.png`), icon(size));

// './' is the page (index.html is the same entry, kept once).
const files = ['./', ...Object.values(hashed), 'manifest.webmanifest', 'settings.json', 'icon-192.png', 'icon-512.png'];
const hash = createHash('sha256');
for (const f of ['index.html', ...files.slice(1)]) hash.update(readFileSync(join(site, f)));
const version = hash.digest('hex').slice(0, 16);
const sw = readFileSync(join(pageDir, 'sw.js'), 'utf8')
  .replace('@VERSION@', version)
  .replace('@FILES@', JSON.stringify(files));
writeFileSync(join(site, 'sw.js'), sw);
console.log(`site: ${site} (build ${version})`);
