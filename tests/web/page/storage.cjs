// Storage never stops the game: without IndexedDB, with one that refuses to open, with one that never
// answers, and with a full quota when the settings are saved, the game starts (or goes on) with its
// settings as they are, and the page says once, plainly, that they will not be kept.
// Usage: node storage.cjs SITE-DIR NATIVE-BUILD
'use strict';
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node storage.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}
const notice = /settings will not be kept/;

// Each case in a browser of its own: what is done to IndexedDB before the page's scripts run.
const cases = [
  ['no IndexedDB at all', () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); }],
  // As a private window may: the open request fails, asynchronously.
  ['an IndexedDB that refuses to open', () => {
    IDBFactory.prototype.open = function () {
      const req = new EventTarget();
      setTimeout(() => {
        req.error = new DOMException('The operation failed for reasons unrelated to the database itself.', 'UnknownError');
        const e = new Event('error');
        if (req.onerror) req.onerror(e);
        req.dispatchEvent(e);
      }, 10);
      return req;
    };
  }],
  ['an IndexedDB that never answers', () => { IDBFactory.prototype.open = function () { return new EventTarget(); }; }],
];

// Whether the game runs: the state, and game frames going by.
// Game frames go on within a few seconds: a fade (the intro's into the title lasts over a second)
// runs no game frame while its steps are shown, so one second alone can fall inside one.
async function runs(page) {
  const a = await L.dorvel(page);
  for (let i = 0; i < 10; i++) {
    await L.sleep(500);
    const b = await L.dorvel(page);
    if (b.state !== 'running') return false;
    if (b.frames > a.frames) return true;
  }
  return false;
}
const noticesof = (d) => d.notes.filter((n) => notice.test(n));
const shownnotice = (page) => L.peek(page, () => Array.from(document.querySelectorAll('#notes p')).map((p) => p.textContent)
  .filter((t) => /settings will not be kept/.test(t)).length);

L.main(async (defer) => {
  const server = await L.serve(site);
  defer(server.close);

  for (const [what, prepare] of cases) {
    const { browser, close } = await L.launch();
    try {
      const { page } = await L.newpage(browser);
      await page.evaluateOnNewDocument(prepare);
      const t0 = Date.now();
      await page.goto(server.base, { waitUntil: 'load' });
      const d = await L.waitstate(page, ['running', 'ended', 'error'], 120).catch((e) => ({ state: e.message, notes: [] }));
      console.log(`${what}: ${d.state} after ${((Date.now() - t0) / 1000).toFixed(1)} s`);
      L.check(`${what}: the game starts`, d.state === 'running' && await runs(page), JSON.stringify(d));
      const after = await L.dorvel(page);
      L.check(`${what}: the page says once that the settings will not be kept`,
        noticesof(after).length === 1 && after.storage === 'lost', JSON.stringify({ notes: after.notes, storage: after.storage }));
      L.check(`${what}: and shows it`, await shownnotice(page) === 1, JSON.stringify(after.notes));
      L.check(`${what}: no message box`, after.messages.length === 0, JSON.stringify(after.messages));
    } finally {
      await close();
    }
  }

  // A full quota: the settings load, then every write to the database fails. Alt+Enter saves the
  // display mode twice; the game goes on, and the page says it once.
  {
    const { browser, close } = await L.launch();
    try {
      const { page } = await L.newpage(browser);
      await page.goto(server.base, { waitUntil: 'load' });
      const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
      L.check('a working IndexedDB keeps the settings', d.state === 'running' && d.storage === 'kept' && noticesof(d).length === 0,
        JSON.stringify(d));
      await L.peek(page, () => {
        IDBObjectStore.prototype.put = function () {
          throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        };
      });
      for (let i = 0; i < 2; i++) {
        await page.keyboard.down('Alt');
        await L.sleep(100);
        await L.press(page, 'Enter');
        await page.keyboard.up('Alt');
        await L.waitfor(page, 10, () => window.dorvel.storage === 'lost');
        await L.sleep(500);
      }
      const after = await L.dorvel(page);
      L.check('a full quota: the page says once that the settings will not be kept',
        noticesof(after).length === 1 && after.storage === 'lost', JSON.stringify({ notes: after.notes, storage: after.storage }));
      L.check('a full quota: the game goes on', await runs(page), JSON.stringify(after));
    } finally {
      await close();
    }
  }
});
