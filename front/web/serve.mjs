// A small static server for the web build: `make serve-web` runs it on build-web/, and the browser
// test and the figures start it in-process. Files are sent compressed when the browser accepts it,
// as a static host would (brotli where the build left a .br copy, else gzip), with the types the page needs (application/wasm, manifest+json), an ETag
// (a conditional request that matches gets 304), and long-lived caching for the files whose names
// carry their content's hash. Every response is counted (`sent`), for the tests' figures.
//   node front/web/serve.mjs SITE_DIR [HOST] [PORT]
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { networkInterfaces } from 'node:os';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// A name like irontap.0123456789ab.wasm: its content never changes under that name.
export const HASHED = /\.[0-9a-f]{12}\.[a-z]+$/;

// `route(req, res)` may answer a request itself (the tests' tuning documents) by returning true.
// `sent` lists every response: {path, status, bytes} (bytes of the body as sent).
export function startServer({ root, host = '127.0.0.1', port = 0, route = null }) {
  const base = resolve(root);
  const zipped = new Map(); // path -> {mtimeMs, body}
  const tags = new Map(); // path -> {mtimeMs, size, etag}
  const sent = [];
  const server = createServer((req, res) => {
    const writeHead = res.writeHead.bind(res);
    res.writeHead = (status, ...rest) => {
      res.statusSeen = status;
      return writeHead(status, ...rest);
    };
    let bytes = 0;
    const write = res.write.bind(res), end = res.end.bind(res);
    res.write = (chunk, ...rest) => { if (chunk && typeof chunk !== 'function') bytes += Buffer.byteLength(chunk); return write(chunk, ...rest); };
    res.end = (chunk, ...rest) => { if (chunk && typeof chunk !== 'function') bytes += Buffer.byteLength(chunk); return end(chunk, ...rest); };
    res.on('finish', () => sent.push({ path: req.url, status: res.statusCode, bytes }));
    if (route && route(req, res)) return;
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(base, path));
    // Nothing outside the site, whatever the address says.
    if (file !== base && !file.startsWith(base + sep)) {
      res.writeHead(403).end();
      return;
    }
    let st;
    try {
      st = statSync(file);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    if (!st.isFile()) {
      res.writeHead(404).end();
      return;
    }
    let tag = tags.get(file);
    if (!tag || tag.mtimeMs !== st.mtimeMs || tag.size !== st.size) {
      tag = { mtimeMs: st.mtimeMs, size: st.size, etag: '"' + createHash('sha1').update(readFileSync(file)).digest('hex').slice(0, 20) + '"' };
      tags.set(file, tag);
    }
    const headers = {
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      // Hashed names may be kept for a year; the rest is asked about again each time.
      'Cache-Control': HASHED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      // Weak: the gzipped and the plain bodies are the same file.
      'ETag': 'W/' + tag.etag,
      'Last-Modified': new Date(st.mtimeMs).toUTCString(),
      'Vary': 'Accept-Encoding',
    };
    const asked = (req.headers['if-none-match'] || '').split(',').map((t) => t.trim().replace(/^W\//, ''));
    if (asked.includes(tag.etag)) {
      res.writeHead(304, headers).end();
      return;
    }
    let body;
    const accepts = req.headers['accept-encoding'] || '';
    let br = null;
    if (/\bbr\b/.test(accepts)) {
      // A brotli copy the build made beside the file, if it is as new as the file.
      try {
        if (statSync(file + '.br').mtimeMs >= st.mtimeMs) br = readFileSync(file + '.br');
      } catch { /* none */ }
    }
    if (br) {
      body = br;
      headers['Content-Encoding'] = 'br';
    } else if (/\bgzip\b/.test(accepts)) {
      let z = zipped.get(file);
      if (!z || z.mtimeMs !== st.mtimeMs) {
        z = { mtimeMs: st.mtimeMs, body: gzipSync(readFileSync(file), { level: 9 }) };
        zipped.set(file, z);
      }
      body = z.body;
      headers['Content-Encoding'] = 'gzip';
    } else {
      body = readFileSync(file);
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => {
      const a = server.address();
      const shown = a.family === 'IPv6' ? `[${a.address}]` : a.address;
      ok({ server, sent, url: `http://${shown}:${a.port}/`, close: () => new Promise((r) => { server.closeAllConnections?.(); server.close(r); }) });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [root = 'build-web', host = '127.0.0.1', port = '8080'] = process.argv.slice(2);
  try {
    statSync(join(root, 'index.html'));
  } catch {
    console.error(`serve: no ${join(root, 'index.html')}; run make web first`);
    process.exit(1);
  }
  const { server, url } = await startServer({ root, host, port: Number(port) });
  console.log(`irontap is served at ${url} (Ctrl-C stops)`);
  if (host === '0.0.0.0' || host === '::') {
    // Every address of this machine listens: name the ones a phone on the network can open.
    for (const list of Object.values(networkInterfaces())) {
      for (const a of list || []) {
        if (a.internal || (a.family !== 'IPv4' && a.family !== 4)) continue;
        console.log(`  on this network: http://${a.address}:${server.address().port}/`);
      }
    }
  }
  if (host !== '127.0.0.1' && host !== 'localhost') {
    console.log('Phones on this network can open it, but browsers allow offline play (the service worker) only on HTTPS or localhost.');
  }
}
