// The site kept for playing offline, and a new version taken whole: a first visit installs the
// service worker, which keeps every file of the site; with the server gone, a second visit reaches
// the title. Then a new version is deployed at the same address (a changed page.css, and the worker
// the build writes for it): a visit installs it beside the old one, and the next visit is served
// wholly by it, with the old version's cache gone.
// Usage: node offline.cjs SITE-DIR NATIVE-BUILD
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node offline.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}
const source = path.resolve(__dirname, '..', '..', '..');

// The version a site's worker names, from its sw.js.
const versionof = (dir) => /const version = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];

L.main(async (defer) => {
  const refs = L.references(site, native);
  const { browser, close } = await L.launch();
  defer(close);
  const first = await L.serve(site);
  const port = first.port;
  const { page, problems } = await L.newpage(browser);

  await page.goto(first.base, { waitUntil: 'load' });
  const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check('the game runs on the first visit', d.state === 'running', JSON.stringify(d))) return;
  L.check('the page is not yet served by a worker on the first visit', !await L.peek(page, () => !!navigator.serviceWorker.controller), 'it is');
  const kept = await L.waitfor(page, 180, () => window.dorvel.offline === 'ready' || window.dorvel.offline === 'failed');
  const state = await L.peek(page, () => window.dorvel.offline);
  if (!L.check('the service worker keeps the site', kept && state === 'ready', state)) return;
  const cached = await L.peek(page, async () => {
    const names = await caches.keys();
    const files = [];
    for (const n of names) for (const r of await (await caches.open(n)).keys()) files.push(new URL(r.url).pathname.slice(1));
    return { names, files: files.sort() };
  });
  const sitefiles = fs.readdirSync(site).filter((f) => f !== 'sw.js').sort();
  L.check('one cache, named by the build\'s version', JSON.stringify(cached.names) === JSON.stringify([`dorvel-${versionof(site)}`]),
    JSON.stringify(cached.names));
  L.check('it holds every file of the site', JSON.stringify(cached.files) === JSON.stringify(sitefiles),
    `${JSON.stringify(cached.files)} against ${JSON.stringify(sitefiles)}`);

  // No server any more: the second visit comes from the worker.
  await first.close();
  await page.reload({ waitUntil: 'load' });
  const again = await L.waitstate(page, ['running', 'ended', 'error'], 120).catch((e) => ({ state: e.message }));
  L.check('offline, the second visit starts the game', again.state === 'running', JSON.stringify(again));
  if (again.state === 'running') {
    const { m } = await L.waitscreen(page, refs, ['title-a', 'title-b'], 120);
    L.check(`offline, the second visit reaches the title (${m.name})`, true);
  }

  // A new version at the same address: page.css changed, and the worker written for it by the build.
  const next = L.tempdir('site2');
  defer(() => fs.rmSync(next, { recursive: true, force: true }));
  fs.cpSync(site, next, { recursive: true });
  fs.appendFileSync(path.join(next, 'page.css'), '\n/* the next version */\n');
  execFileSync('cmake', [`-DSITE=${next}`, `-DTEMPLATE=${path.join(source, 'web', 'sw.js')}`, '-P',
    path.join(source, 'cmake', 'serviceworker.cmake')], { stdio: 'inherit' });
  L.check('the changed file makes a new version', versionof(next) !== versionof(site), versionof(next));
  const second = await L.serve(next, { port });
  defer(second.close);

  // This visit is still the old version's, whole; the new one installs and waits.
  await page.reload({ waitUntil: 'load' });
  await L.waitstate(page, ['running', 'ended', 'error'], 120);
  const oldcss = await L.peek(page, async () => (await fetch('page.css')).text());
  L.check('while the new version installs, the page is the old version\'s', !/the next version/.test(oldcss), 'new page.css');
  const waiting = await L.waitfor(page, 180, async () => !!(await navigator.serviceWorker.getRegistration()).waiting);
  L.check('the new version installs and waits', waiting, 'no worker waiting');

  // The next visit takes the new version, whole: every file from its cache, the old cache gone.
  await page.reload({ waitUntil: 'load' });
  const fresh = await L.waitstate(page, ['running', 'ended', 'error'], 120).catch((e) => ({ state: e.message }));
  L.check('the next visit starts the game', fresh.state === 'running', JSON.stringify(fresh));
  const now = await L.peek(page, async () => {
    const text = await (await fetch('page.css')).text();
    return { text, names: await caches.keys() };
  });
  L.check('the next visit is the new version\'s', /the next version/.test(now.text), now.text.slice(-80));
  L.check('only the new version\'s cache is left', JSON.stringify(now.names) === JSON.stringify([`dorvel-${versionof(next)}`]),
    JSON.stringify(now.names));
  if (fresh.state === 'running') {
    const { m } = await L.waitscreen(page, refs, ['title-a', 'title-b'], 120);
    L.check(`the new version reaches the title (${m.name})`, true);
  }
  L.check('no console errors or missing files', problems.length === 0, problems.join(' | '));
});
