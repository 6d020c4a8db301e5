// A small static server for the web build: `make serve-web` runs it on build-web/, and the browser
// test and the figures start it in-process. Files are sent gzipped when the browser accepts it, as
// a static host would, with the types the page needs (application/wasm, manifest+json).
//   node front/web/serve.mjs SITE_DIR [HOST] [PORT]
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

// `route(req, res)` may answer a request itself (the tests' tuning documents) by returning true.
export function startServer({ root, host = '127.0.0.1', port = 0, route = null }) {
  const base = resolve(root);
  const zipped = new Map(); // path -> {mtimeMs, body}
  const server = createServer((req, res) => {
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
    const headers = {
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
    };
    let body;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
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
      ok({ server, url: `http://${shown}:${a.port}/`, close: () => new Promise((r) => { server.closeAllConnections?.(); server.close(r); }) });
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
