// The service worker: keeps one whole version of the site in the browser, so that after one visit the
// game starts and plays without a network. The build writes this version's files and their SHA-256
// hashes below (cmake/serviceworker.cmake); a new version is a new worker with its own cache, and a
// page is only ever served from one of them, never from a mix.
'use strict';

const version = '@VERSION@';
const files = @FILES@;  // [name beside this worker, SHA-256 in hex]
const cachename = `dorvel-${version}`;
const kept = new Set(files.map(([name]) => name));

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Every file is fetched past the browser's HTTP cache and checked against this version's hash before
// any is kept: a file of another version (a site replaced while this one installs) fails the whole
// install, which leaves nothing behind and is tried again on the next visit.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    try {
      const fetched = await Promise.all(files.map(async ([name, hash]) => {
        const response = await fetch(new Request(name, { cache: 'reload' }));
        if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
        const bytes = await response.arrayBuffer();
        if (await sha256(bytes) !== hash) throw new Error(`${name} is not the file of version ${version}`);
        return [name, new Response(bytes, { headers: response.headers })];
      }));
      const cache = await caches.open(cachename);
      await Promise.all(fetched.map(([name, response]) => cache.put(name, response)));
    } catch (e) {
      await caches.delete(cachename);
      throw e;
    }
  })());
});

// Once this version serves, the caches of the versions before it go.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('dorvel-') && name !== cachename) await caches.delete(name);
    }
  })());
});

// A page that finds this version waiting, before its game has started, asks it to serve at once and
// loads again (web/page.js): the whole page then comes from the new version.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// This version's files from its cache (the page's address with any query is index.html); anything
// else, from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  if (!kept.has(name)) return;
  event.respondWith(caches.open(cachename).then((cache) => cache.match(name)).then((hit) => hit || fetch(request)));
});
