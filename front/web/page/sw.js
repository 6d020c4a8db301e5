// The service worker: keeps this build's files so that the game starts without a network after
// the first visit. The build stamps VERSION and FILES; a new build is a new cache. A new worker
// waits until the page asks it to take over (the player's Restart), so a running game is never
// handed another build's files; the old caches go once the new one controls the page.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'irontap-' + VERSION;
const SCOPE = new URL('./', self.location).href;
const OURS = new Set(FILES.map((f) => new URL(f, SCOPE).href));
const PAGE = new URL('index.html', SCOPE).href;

self.addEventListener('install', (event) => {
  // The large files carry their hash in their names and are kept by the browser's cache from the
  // page's own download, so this reads them from there rather than the network.
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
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
  // index.html and ./ are one page, kept once.
  const key = url.href === PAGE ? SCOPE : url.href;
  // Anything else (remote tuning, the legal pages) goes to the network as it would without us.
  if (!OURS.has(key)) return;
  if (key === new URL('settings.json', SCOPE).href) {
    // The host may change its settings: the network's copy first, the kept one offline.
    event.respondWith(fetch(req).then((r) => {
      if (r.ok) { const copy = r.clone(); caches.open(CACHE).then((c) => c.put(key, copy)); }
      return r;
    }).catch(() => caches.open(CACHE).then((c) => c.match(key))));
    return;
  }
  // Only this build's own cache answers: an older one still on disk never does.
  event.respondWith(caches.open(CACHE).then((c) => c.match(key)).then((hit) => hit || fetch(req)));
});
