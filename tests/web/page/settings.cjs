// The settings file in the page lives on in the browser's IndexedDB: Alt+Enter switches between the
// page and full screen, and the game writes the mode it switched to into dorvel.ini; after a reload
// the file still says so and the game starts in that mode. A page may only go full screen on the
// player's input, so "starts full screen" shows at the first click. Both directions are run, so that
// one of them starts full screen and the other in the page.
// Usage: node settings.cjs SITE-DIR NATIVE-BUILD
'use strict';
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node settings.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}
const ini = '/home/web_user/.config/dorvel/dorvel.ini';

const readini = (page) => L.peek(page, (file) => {
  const FS = window.Module.FS;
  return FS.analyzePath(file).exists ? FS.readFile(file, { encoding: 'utf8' }) : null;
}, ini);
const displayof = (text) => {
  const m = /^\s*display\s*=\s*(\S+)\s*$/m.exec(text || '');
  return m ? m[1].toLowerCase() : null;
};
const fullscreen = (page) => L.peek(page, () => document.fullscreenElement !== null);

L.main(async (defer) => {
  const { refs, server, page, problems } = await L.openpage(site, native, defer);

  const totitle = async () => {
    const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
    if (d.state !== 'running') throw new Error(`the game does not run: ${JSON.stringify(d)}`);
    await L.waitscreen(page, refs, ['title-a', 'title-b'], 120, { fraction: 1 });
    await L.sleep(400);
  };
  await page.goto(server.base, { waitUntil: 'load' });
  await totitle();
  L.check('a new browser profile starts without a settings file', await readini(page) === null, await readini(page));

  let previous = null;
  for (const round of [1, 2]) {
    // Alt+Enter: the game switches and saves; the page writes the folder back to IndexedDB.
    const saves = (await L.dorvel(page)).saves;
    await page.keyboard.down('Alt');
    await L.sleep(100);
    await L.press(page, 'Enter');
    await page.keyboard.up('Alt');
    const saved = await L.waitfor(page, 30, (n) => window.dorvel.saves > n, saves);
    const text = await readini(page);
    const mode = displayof(text);
    console.log(`round ${round}: after Alt+Enter the file says display=${mode}; saved to IndexedDB: ${saved}`);
    if (!L.check(`round ${round}: Alt+Enter writes the display mode and the page saves it`,
      saved && mode !== null && mode !== previous, `saved ${saved}, file ${JSON.stringify(text)}`)) return;
    await L.sleep(1000);
    L.check(`round ${round}: the page shows the mode the file says`, (mode === 'fullscreen') === await fullscreen(page),
      `display=${mode}, full screen ${await fullscreen(page)}`);

    // A reload: the file is read back from IndexedDB before the game starts.
    await page.reload({ waitUntil: 'load' });
    await totitle();
    const after = await readini(page);
    L.check(`round ${round}: after a reload the file still says display=${mode}`, displayof(after) === mode, JSON.stringify(after));
    L.check(`round ${round}: before any input the page is not full screen`, !await fullscreen(page), 'full screen');
    const box = (await L.shootcanvas(page)).box;
    await L.clickframe(page, box, 500, 50);
    await L.sleep(1500);
    L.check(`round ${round}: at the first click the game takes the mode of the file (${mode})`,
      (mode === 'fullscreen') === await fullscreen(page), `full screen ${await fullscreen(page)}`);
    previous = mode;
  }
  const d = await L.dorvel(page);
  L.check('the game still runs, with no message', d.state === 'running' && d.messages.length === 0, JSON.stringify(d));
  L.check('no console errors or missing files', problems.length === 0, problems.join(' | '));
});
