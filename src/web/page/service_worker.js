// The page's service worker: it keeps the files of one build of the page
// in a cache named after the build, so that after one visit the page loads
// and plays with no network. The build writes the line below (the
// version, a hash of the files, and the files); a new build is a new
// service worker, which fills a cache of its own, takes over at once and
// deletes the caches of the builds before it. Every file is answered from
// the cache, else from the network.
const build = { version: 'unbuilt', files: [] };

const cachePrefix = 'hiddenverse-';
const cacheName = `${cachePrefix}${build.version}`;
const matching = { ignoreSearch: true, ignoreVary: true };

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(cacheName);
      // Past any HTTP cache: the files of this build, not of one before.
      await cache.addAll(build.files.map((file) => new Request(file, { cache: 'no-cache' })));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(cachePrefix) && name !== cacheName) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    (async () => {
      const cached = await (await caches.open(cacheName)).match(request, matching);
      return cached ?? fetch(request);
    })(),
  );
});
