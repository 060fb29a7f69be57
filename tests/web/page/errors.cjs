// What the page shows when something is wrong, never a blank page: bad lines in the settings file
// and a game folder without Dorvel.stf give the very lines the native game prints; a data package
// that does not arrive and a browser without WebAssembly give a plain message and start nothing.
// Usage: node errors.cjs SITE-DIR NATIVE-BUILD
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node errors.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}
// The settings file in the page's file system: $HOME/.config with emscripten's HOME.
const webini = '/home/web_user/.config/dorvel/dorvel.ini';
// A value the game cannot take, and a name it does not know.
const badini = '# settings\nscale=banana\nspeed=fast\n';

// The native game in a folder without archives, with the bad settings file: it prints what it thinks
// of the file, then that Dorvel.stf is missing, and ends.
function nativerun() {
  const work = L.tempdir('native');
  try {
    fs.mkdirSync(path.join(work, 'config', 'dorvel'), { recursive: true });
    fs.mkdirSync(path.join(work, 'game'));
    const ini = path.join(work, 'config', 'dorvel', 'dorvel.ini');
    fs.writeFileSync(ini, badini);
    const r = spawnSync(path.join(native, 'dorvel'), [], {
      cwd: path.join(work, 'game'),
      env: { ...process.env, XDG_CONFIG_HOME: path.join(work, 'config'), SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
      encoding: 'utf8',
      timeout: 60000,
    });
    const lines = `${r.stdout}${r.stderr}`.split('\n').filter((l) => l.trim());
    const settings = lines.filter((l) => l.includes(ini)).map((l) => l.replace(ini, webini));
    const missing = lines.filter((l) => !l.includes(ini));
    return { status: r.status, settings, missing, lines };
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// A page of the site in a browser of its own (its own IndexedDB), served with `serving` options.
async function open(defer, serving, prepare) {
  const server = await L.serve(site, serving);
  defer(server.close);
  const { browser, close } = await L.launch();
  defer(close);
  const { page, problems } = await L.newpage(browser);
  if (prepare) await prepare(page);
  await page.goto(server.base, { waitUntil: 'load' });
  return { page, problems, server };
}

// The page's message box: shown, with its text.
const messagebox = (page) => L.peek(page, () => {
  const m = document.getElementById('message');
  return m.getClientRects().length ? m.innerText : null;
});

L.main(async (defer) => {
  const nat = nativerun();
  console.log(`native game: exit code ${nat.status}; ${JSON.stringify(nat.lines)}`);
  if (!L.check('the native game reports the two bad settings lines and the missing archive',
    nat.settings.length === 2 && nat.missing.length === 1, JSON.stringify(nat.lines))) return;

  // ---- bad settings lines: the file put into the page's IndexedDB, then the page loaded again.
  {
    const { page } = await open(defer);
    await L.waitstate(page, ['running'], 120);
    await L.peek(page, (file, text) => new Promise((resolve, reject) => {
      const FS = window.Module.FS;
      FS.mkdirTree(file.slice(0, file.lastIndexOf('/')));
      FS.writeFile(file, text);
      FS.syncfs(false, (err) => (err ? reject(err) : resolve()));
    }), webini, badini);
    await page.reload({ waitUntil: 'load' });
    const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
    await L.sleep(1000);
    const told = await L.dorvel(page);
    L.check('the game in the page prints the native game\'s lines about the settings file',
      nat.settings.every((l) => told.stderr.includes(l)), `expected ${JSON.stringify(nat.settings)}, printed ${JSON.stringify(told.stderr)}`);
    const text = await L.visibletext(page);
    L.check('the page shows them', nat.settings.every((l) => text.includes(l)),
      `expected ${JSON.stringify(nat.settings)} on the page, which shows ${JSON.stringify(text)}`);
    L.check('the game runs on despite them', d.state === 'running', JSON.stringify(d));
  }

  // ---- no Dorvel.stf: the data package loads, but dorvel.js names the archive Dorvel.stx in it.
  {
    const script = L.gamefile(site, 'js');
    const js = fs.readFileSync(path.join(site, script), 'utf8');
    const renamed = js.replace('"filename":"/Dorvel.stf"', '"filename":"/Dorvel.stx"');
    if (!L.check('the fixture: the game\'s script lists /Dorvel.stf', renamed !== js, `not found in ${script}`)) return;
    const { page, problems } = await open(defer, { replace: { [script]: renamed } });
    const d = await L.waitstate(page, ['ended', 'error'], 120).catch((e) => ({ state: e.message }));
    const box = await messagebox(page);
    L.check(`without Dorvel.stf the page shows the native game's message ${JSON.stringify(nat.missing[0])}`,
      box !== null && box.split('\n').includes(nat.missing[0]), `message box: ${JSON.stringify(box)}, ${JSON.stringify(d)}`);
    L.check(`and the game ends with the native game's exit code ${nat.status}`, d.state === 'ended' && d.exitcode === nat.status,
      JSON.stringify(d));
    L.check('no console errors', problems.length === 0, problems.join(' | '));
  }

  // ---- the data package does not arrive.
  {
    const { page } = await open(defer, { missing: [L.gamefile(site, 'data')] });
    const d = await L.waitstate(page, ['running', 'ended', 'error'], 120).catch((e) => ({ state: e.message }));
    const box = await messagebox(page);
    console.log(`without dorvel.data: ${JSON.stringify(box)}`);
    L.check('without dorvel.data the page is in error and says that dorvel.data did not load',
      d.state === 'error' && box !== null && /dorvel\.([0-9a-f]{16}\.)?data/.test(box), `message box: ${JSON.stringify(box)}, ${JSON.stringify(d)}`);
    const loading = await L.peek(page, () => document.getElementById('loading').getClientRects().length > 0);
    L.check('the loading bar is gone', !loading, 'still shown');
  }

  // ---- no WebAssembly in the browser.
  {
    const { page, server } = await open(defer, {}, (p) => p.evaluateOnNewDocument(() => { delete window.WebAssembly; }));
    const d = await L.waitstate(page, ['running', 'ended', 'error'], 60).catch((e) => ({ state: e.message }));
    const box = await messagebox(page);
    console.log(`without WebAssembly: ${JSON.stringify(box)}`);
    L.check('without WebAssembly the page is in error and says so', d.state === 'error' && box !== null && /WebAssembly/.test(box),
      `message box: ${JSON.stringify(box)}, ${JSON.stringify(d)}`);
    const fetched = server.requested.filter((f) => /^dorvel\./.test(f));
    L.check('and fetches none of the game', fetched.length === 0, fetched.join(', '));
  }
});
