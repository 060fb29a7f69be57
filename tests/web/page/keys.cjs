// Keys on the page: every key the game uses goes to the game and not to the browser (its default action
// is prevented: no scrolling on Space, no Quick Find on / and '), the game's keys with Ctrl (its jump)
// held too; the browser's own shortcuts that the game has no use for (Ctrl+L, Ctrl+T, F1, F3) are left
// to the browser. In full screen the page asks for Esc (the Keyboard Lock API); when the browser
// leaves full screen by itself, the game knows: the settings say display = window, and the next
// Alt+Enter takes full screen again.
// Usage: node keys.cjs SITE-DIR NATIVE-BUILD
'use strict';
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node keys.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}
const ini = '/home/web_user/.config/dorvel/dorvel.ini';

// Before the page's scripts: every key down is logged once its handling is over, with whether its
// default action was prevented; calls to the Keyboard Lock API are logged (a stand-in where the
// browser has none).
function watchkeys() {
  window.dorvelkeys = [];
  window.addEventListener('keydown', (e) => {
    setTimeout(() => window.dorvelkeys.push({ key: e.key, code: e.code, ctrl: e.ctrlKey, prevented: e.defaultPrevented }));
  }, true);
  window.dorvellocks = [];
  const kb = navigator.keyboard || {};
  const lock = kb.lock ? kb.lock.bind(kb) : () => Promise.resolve();
  const unlock = kb.unlock ? kb.unlock.bind(kb) : () => {};
  const stand = {
    lock: (keys) => { window.dorvellocks.push(['lock', keys]); return lock(keys); },
    unlock: () => { window.dorvellocks.push(['unlock']); return unlock(); },
  };
  Object.defineProperty(Navigator.prototype, 'keyboard', { get: () => stand, configurable: true });
}

const readini = (page) => L.peek(page, (file) => {
  const FS = window.Module.FS;
  return FS.analyzePath(file).exists ? FS.readFile(file, { encoding: 'utf8' }) : null;
}, ini);
const displayof = (text) => {
  const m = /^\s*display\s*=\s*(\S+)\s*$/m.exec(text || '');
  return m ? m[1].toLowerCase() : null;
};
const fullscreen = (page) => L.peek(page, () => document.fullscreenElement !== null);

async function altenter(page) {
  await page.keyboard.down('Alt');
  await L.sleep(100);
  await L.press(page, 'Enter');
  await page.keyboard.up('Alt');
}

L.main(async (defer) => {
  const { refs, server, page, problems } = await L.openpage(site, native, defer);
  await page.evaluateOnNewDocument(watchkeys);
  await page.goto(server.base, { waitUntil: 'load' });
  await L.waitstate(page, ['running'], 120);
  // In a window: the first key would otherwise take full screen, as the default settings ask.
  await L.startwindowed(page);
  const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check('the game runs', d.state === 'running', JSON.stringify(d))) return;
  await L.waitscreen(page, refs, ['title-a', 'title-b'], 120, { fraction: 1 });

  // Each press: [what, keys held in turn, the key whose key down is judged, prevented?]
  const presses = [
    ['Space', ['Space'], 'Space', true],
    ['/', ['Slash'], 'Slash', true],
    ['\'', ['Quote'], 'Quote', true],
    ['a letter', ['KeyP'], 'KeyP', true],
    ['an arrow', ['ArrowLeft'], 'ArrowLeft', true],
    ['Tab', ['Tab'], 'Tab', true],
    ['Backspace', ['Backspace'], 'Backspace', true],
    ['Ctrl+Right (jumping to the right)', ['ControlLeft', 'ArrowRight'], 'ArrowRight', true],
    ['Ctrl+L', ['ControlLeft', 'KeyL'], 'KeyL', false],
    ['Ctrl+T', ['ControlLeft', 'KeyT'], 'KeyT', false],
    ['F1', ['F1'], 'F1', false],
    ['F3', ['F3'], 'F3', false],
  ];
  for (const [what, keys, judged, prevented] of presses) {
    await L.peek(page, () => { window.dorvelkeys = []; });
    for (const k of keys) {
      await page.keyboard.down(k);
      await L.sleep(60);
    }
    await L.sleep(100);
    for (const k of [...keys].reverse()) await page.keyboard.up(k);
    await L.sleep(150);
    const seen = (await L.peek(page, () => window.dorvelkeys)).filter((k) => k.code === judged);
    L.check(`${what} ${prevented ? 'goes to the game alone' : 'is left to the browser'}`,
      seen.length === 1 && seen[0].prevented === prevented, JSON.stringify(seen));
  }
  // The game got its keys: Enter on the title opens the rider choice.
  await L.press(page, 'Enter');
  await L.waitscreen(page, refs, ['choice-a', 'choice-b'], 30, { fraction: 0.98 });
  L.check('Enter reaches the game: the rider choice opens', true);

  // Full screen by Alt+Enter: the page asks for Esc.
  await altenter(page);
  const full = await L.waitfor(page, 10, () => document.fullscreenElement !== null);
  await L.waitfor(page, 10, (f) => window.Module.FS.analyzePath(f).exists, ini);
  L.check('Alt+Enter takes full screen', full && displayof(await readini(page)) === 'fullscreen',
    `full screen ${full}, file ${JSON.stringify(await readini(page))}`);
  const locks = await L.peek(page, () => window.dorvellocks);
  L.check('in full screen the page asks the browser for Esc (Keyboard Lock)',
    locks.some(([what, keys]) => what === 'lock' && JSON.stringify(keys) === '["Escape"]'), JSON.stringify(locks));

  // The browser leaves full screen by itself: the game follows, and says so in the settings.
  await L.peek(page, () => document.exitFullscreen());
  const left = await L.waitfor(page, 10, (f) => /^\s*display\s*=\s*window\s*$/m.test(
    window.Module.FS.analyzePath(f).exists ? window.Module.FS.readFile(f, { encoding: 'utf8' }) : ''), ini);
  L.check('after the browser leaves full screen the settings say display = window', left, JSON.stringify(await readini(page)));
  L.check('and the page lets Esc go again', (await L.peek(page, () => window.dorvellocks)).some(([what]) => what === 'unlock'),
    JSON.stringify(await L.peek(page, () => window.dorvellocks)));

  // The next Alt+Enter takes full screen again (the game knew it had left).
  await altenter(page);
  const again = await L.waitfor(page, 10, () => document.fullscreenElement !== null);
  await L.sleep(500);
  L.check('the next Alt+Enter takes full screen again', again && displayof(await readini(page)) === 'fullscreen',
    `full screen ${await fullscreen(page)}, file ${JSON.stringify(await readini(page))}`);

  const after = await L.dorvel(page);
  L.check('the game still runs, with no message', after.state === 'running' && after.messages.length === 0, JSON.stringify(after));
  L.check('no console errors or missing files', problems.length === 0, problems.join(' | '));
});
