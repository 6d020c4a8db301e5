// The service worker: keeps this build's files so that the game starts without a network after
// the first visit. The build stamps VERSION and FILES; a new build is a new cache, and the old one
// is dropped once the new one is whole.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'irontap-' + VERSION;
const SCOPE = new URL('./', self.location).href;
const OURS = new Set(FILES.map((f) => new URL(f, SCOPE).href));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('irontap-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  url.search = '';
  url.hash = '';
  // Anything else (remote tuning, the legal pages) goes to the network as it would without us.
  if (!OURS.has(url.href)) return;
  if (url.href === new URL('settings.json', SCOPE).href) {
    // The host may change its settings: the network's copy first, the kept one offline.
    event.respondWith(fetch(req).then((r) => {
      if (r.ok) { const copy = r.clone(); caches.open(CACHE).then((c) => c.put(url.href, copy)); }
      return r;
    }).catch(() => caches.match(url.href)));
    return;
  }
  event.respondWith(caches.match(url.href).then((hit) => hit || fetch(req)));
});
