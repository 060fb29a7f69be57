// A phone, touch only (915 × 412 CSS pixels, 2.625 device pixels each), in landscape and in portrait:
// the on-screen controls appear at the first touch, sized for thumbs and off the picture (beside it in
// landscape, where it fills the height; below it in portrait, where it fills the width); taps reach
// Level 1; the controls ride, jump (right held by one finger while another taps jump, and a held
// jump) and brake at the screen's edge; the Esc control goes back to the rider choice; the phone's
// keyboard types the hidden mode's word; a key hides the controls and the next touch brings them back;
// the Esc control quits. The run is recorded in the page (?record=); what the game saw, read from the
// recording with the game's own reader (replay_keychanges), is the controls' presses in order, frame
// for frame as long as they were held, and the native game plays the recording back in step.
// Usage: node phone.cjs SITE-DIR NATIVE-BUILD   ($DORVEL_KEEP, a folder: screenshots of both layouts)
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node phone.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}

// Fingers on the screen through DevTools' touch events, each with an id of its own: `set` gives every
// finger down from now on (id -> [x, y] in CSS pixels); a new id is a finger put down, a missing one
// a finger lifted. A screenshot's scaling blends the picture's fine detail, so a screen counts as
// reached on nearly every sampled point rather than on all.
class Fingers {
  constructor(cdp) {
    this.cdp = cdp;
    this.down = new Map();
  }
  async set(points) {
    const now = new Map(Object.entries(points));
    const list = [...now].map(([id, [x, y]]) => ({ x, y, id: Number(id) }));
    const added = [...now.keys()].some((id) => !this.down.has(id));
    const lifted = [...this.down.keys()].some((id) => !now.has(id));
    // A touchEnd names the fingers lifted; a touchStart every finger down.
    const gone = [...this.down].filter(([id]) => !now.has(id)).map(([id, [x, y]]) => ({ x, y, id: Number(id) }));
    if (lifted) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: gone });
    if (added) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: list });
    this.down = now;
  }
}

// The page's animation frames, counted from the start of each document: the game runs one frame
// each, so holds are measured in them rather than in a busy machine's seconds.
const countframes = () => {
  window.testframes = 0;
  const tick = () => { window.testframes += 1; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
};
async function frames(page, n) {
  const start = await L.peek(page, () => window.testframes);
  if (!await L.waitfor(page, 120, (s, k) => window.testframes >= s + k, start, n)) throw new Error(`${n} animation frames did not pass`);
}

// Whether the touch controls show.
const shown = (page) => L.peek(page, () => document.getElementById('touch').getClientRects().length > 0 &&
  document.querySelector('[aria-label="left"]').getClientRects().length > 0);
// A control's box on the page, found by its accessible name as a screen reader finds it (asked once
// the controls show: chromium's answers to such a query may stay as they were); null when there is
// none.
async function control(page, name) {
  const handle = await page.$(`aria/${name}[role="button"]`);
  if (!handle) return null;
  const box = await handle.boundingBox();
  await handle.dispose();
  return box;
}
const centre = (b) => [b.x + b.width / 2, b.y + b.height / 2];
const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

async function play(browser, refs, server, orientation, archives) {
  const [width, height] = orientation === 'landscape' ? [915, 412] : [412, 915];
  const { page, problems } = await L.newpage(browser, { width, height, phone: true, scale: 2.625 });
  await page.evaluateOnNewDocument(countframes);
  const fingers = new Fingers(await page.createCDPSession());
  const hold = async (id, point, n) => {
    await fingers.set({ [id]: point });
    await frames(page, n);
    await fingers.set({});
  };
  const name = `touch-${orientation}.dvr`;
  const what = (s) => `${orientation}: ${s}`;
  await page.goto(`${server.base}?record=${name}`, { waitUntil: 'load' });
  const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check(what('the game runs'), d.state === 'running', JSON.stringify(d))) return;
  await L.waitscreen(page, refs, ['title-a', 'title-b'], 120);
  L.check(what('no control shows before the screen is touched'), !await shown(page), 'they show');
  // A screen with only a coarse pointer (a phone's) is taken to be played by touch.
  const hintbefore = await L.visibletext(page);
  L.check(what('before any touch the page names the touch controls'), /JUMP: hold it to jump higher/.test(hintbefore), JSON.stringify(hintbefore));

  // A tap on the title: the controls appear, and the picture makes room for them.
  let box = (await L.shootcanvas(page)).box;
  await hold(1, L.onpage(box, 500, 50), 20);
  if (!await L.waitfor(page, 10, () => !document.getElementById('touch').hidden)) {
    L.check(what('a touch shows the controls'), false, 'still hidden');
    return;
  }
  await L.sleep(300);
  const shot = await L.shootcanvas(page);
  box = shot.box;
  const c = {};
  for (const n of ['left', 'right', 'jump', 'back', 'keyboard']) c[n] = await control(page, n);
  L.check(what('the controls left, right, jump, back (Esc) and keyboard show, found by their names'),
    Object.values(c).every((b) => b !== null), JSON.stringify(c));
  if (!Object.values(c).every((b) => b !== null)) return;
  for (const n of ['left', 'right', 'jump', 'back', 'keyboard']) {
    L.check(what(`${n} is at least 44 × 44 CSS pixels`), c[n].width >= 44 && c[n].height >= 44, JSON.stringify(c[n]));
    L.check(what(`${n} lies off the picture`), !overlaps(c[n], box), `${JSON.stringify(c[n])} over ${JSON.stringify(box)}`);
    L.check(what(`${n} lies within the screen`), c[n].x >= 0 && c[n].y >= 0 && c[n].x + c[n].width <= width && c[n].y + c[n].height <= height, JSON.stringify(c[n]));
  }
  const low = (b) => b.y + b.height / 2 > height * 0.6;
  L.check(what('left and right sit at the bottom left, jump at the bottom right'),
    low(c.left) && low(c.right) && low(c.jump) && centre(c.left)[0] < width / 2 && centre(c.right)[0] < width / 2 &&
    centre(c.jump)[0] > width / 2 && c.left.x < c.right.x, JSON.stringify(c));
  if (orientation === 'landscape') {
    L.check(what('the picture fills the height, between the controls'),
      box.height >= height - 2 && c.right.x + c.right.width <= box.x && c.jump.x >= box.x + box.width, JSON.stringify(box));
  } else {
    L.check(what('the whole picture shows across the width, the controls below it'),
      box.width >= width - 2 && box.y >= 0 && ['left', 'right', 'jump'].every((n) => c[n].y >= box.y + box.height), JSON.stringify(box));
  }
  L.check(what('4:3 picture'), Math.abs(box.width * 3 - box.height * 4) <= 4, JSON.stringify(box));
  const hinttouch = await L.visibletext(page);
  L.check(what('the page names the touch controls before the first level'), /JUMP: hold it to jump higher/.test(hinttouch), JSON.stringify(hinttouch));
  if (process.env.DORVEL_KEEP) {
    await L.waitscreen(page, refs, ['choice-a', 'choice-b'], 30, { fraction: 0.97, mask: [L.pointer(500, 50)] });
    fs.writeFileSync(path.join(process.env.DORVEL_KEEP, `phone-${orientation}.png`), await page.screenshot());
  }
  const { m } = await L.waitscreen(page, refs, ['choice-a', 'choice-b'], 30, { fraction: 0.97, mask: [L.pointer(500, 50)] });
  L.check(what(`a tap on the title brings the rider choice (${m.name})`), true);
  await L.sleep(400);

  // A tap on a rider (the tough one, whom a few hits do not end): Level 1.
  await hold(1, L.onpage(box, 520, 220), 20);
  if (!L.check(what('a tap on a rider starts Level 1'), await L.waitfor(page, 20, () => window.dorvel.levels >= 1), 'no level')) return;
  L.check(what('the help about the controls goes when the level starts'), !/JUMP: hold/.test(await L.visibletext(page)), 'still shown');
  // The level's card and its fades (ten of 0.75 s), then riding: right; right held while a second
  // finger taps jump; a long jump; left held long enough to reach the screen's edge (3 pixels a
  // frame from at most 420 to 100) and brake there.
  await frames(page, 600);
  const [l, r, j] = [centre(c.left), centre(c.right), centre(c.jump)];
  await fingers.set({ 1: r });
  await frames(page, 60);
  await fingers.set({ 1: r, 2: j });
  await frames(page, 15);
  await fingers.set({ 1: r });
  await frames(page, 30);
  await fingers.set({});
  await frames(page, 20);
  await hold(2, j, 40);
  await frames(page, 20);
  await hold(1, l, 240);
  await frames(page, 10);
  const sent = await L.peek(page, () => window.dorvel.screenkeys);

  // Esc on the screen: back to the rider choice (the rider under the pointer lit, so most of the
  // picture is enough).
  await hold(3, centre(c.back), 20);
  await L.waitscreen(page, refs, ['choice-a', 'choice-b'], 30, { fraction: 0.85 });
  L.check(what('the Esc control goes back to the rider choice'), true);
  await L.sleep(400);

  // The phone's keyboard: the keyboard control focuses the page's text field, and what is typed
  // there reaches the game as typed text, once, while the controls stay.
  await hold(3, centre(c.keyboard), 10);
  L.check(what('the keyboard control gives the focus to the text field'),
    await L.waitfor(page, 5, () => document.activeElement === document.getElementById('typing')), 'no focus');
  await page.keyboard.type('plovex', { delay: 120 });
  await frames(page, 20);
  L.check(what('typing on the phone\'s keyboard leaves the controls'), await shown(page), 'hidden');
  await page.keyboard.press('Enter', { delay: 100 });

  // A key hides the controls; the next touch brings them back (on the black beside or below the
  // picture, where a touch does nothing in the game).
  await page.keyboard.press('ArrowDown', { delay: 100 });
  L.check(what('a key hides the controls'), await L.waitfor(page, 5, () => document.getElementById('touch').hidden), 'still shown');
  const bare = orientation === 'landscape' ? [10, height / 2] : [width / 2, height - 10];
  await hold(4, bare, 10);
  L.check(what('the next touch brings them back'), await L.waitfor(page, 5, () => !document.getElementById('touch').hidden), 'still hidden');
  await L.sleep(300);

  // Esc twice: the quit question, then the end; the recording comes as a download.
  await hold(3, centre(c.back), 20);
  await frames(page, 90);
  await hold(3, centre(c.back), 20);
  const end = await L.waitstate(page, ['ended', 'error'], 30).catch((e) => ({ state: e.message }));
  L.check(what('the Esc control on the quit question ends the game with exit code 0'), end.state === 'ended' && end.exitcode === 0,
    JSON.stringify(end));
  const got = await L.peek(page, async (n) => {
    const d = window.dorvel.downloads.find((x) => x.name === n);
    if (!d || !window.dorvel.lastdownload) return null;
    const bytes = new Uint8Array(await window.dorvel.lastdownload.arrayBuffer());
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s);
  }, name);
  if (!L.check(what('the page offers the recording as a download'), got !== null, JSON.stringify(end.downloads))) return;
  // The key above took the settings' full screen, which is the game's canvas alone; the touch that
  // brought the controls back began on it, and chromium notes that SDL's touch handler could not
  // cancel that touch (it began during the change of full screen). That note is no fault of the page.
  const faults = problems.filter((p) => !/^Ignored attempt to cancel a touchstart event with cancelable=false/.test(p));
  L.check(what('no console errors or missing files'), faults.length === 0, faults.join(' | '));
  await page.close();

  // What the game saw, by the game's own reader.
  const file = path.join(L.tempdir('touchrun'), name);
  fs.writeFileSync(file, Buffer.from(got, 'base64'));
  const lines = execFileSync(path.join(native, 'replay_keychanges'), [file], { encoding: 'utf8' }).trim().split('\n');
  const seen = lines.map((x) => x.split(' ')).filter((p) => p[1] === 'key' && ['17', '37', '39'].includes(p[2]))
    .map(([f, , vk, state]) => ({ frame: Number(f), vk: Number(vk), down: state === 'down' }));
  const pressed = sent.filter(([vk]) => [17, 37, 39].includes(vk)).map(([vk, down]) => `${vk} ${down ? 'down' : 'up'}`);
  L.check(what('the game saw every press and release of left, right and jump, in the order they were made'),
    JSON.stringify(seen.map((s) => `${s.vk} ${s.down ? 'down' : 'up'}`)) === JSON.stringify(pressed),
    `recorded ${JSON.stringify(seen)}, pressed ${JSON.stringify(pressed)}`);
  const held = (vk, nth) => {
    const downs = seen.filter((s) => s.vk === vk && s.down);
    const ups = seen.filter((s) => s.vk === vk && !s.down);
    return downs[nth] && ups[nth] ? ups[nth].frame - downs[nth].frame : -1;
  };
  const jumpwhileright = seen.findIndex((s) => s.vk === 17 && s.down) > seen.findIndex((s) => s.vk === 39 && s.down) &&
    seen.findIndex((s) => s.vk === 17 && !s.down) < seen.findIndex((s) => s.vk === 39 && !s.down);
  L.check(what('jump went down and up while right was held by another finger'), jumpwhileright, JSON.stringify(seen));
  // Game frames follow the page's animation frames; a busy machine's late animation frame may see
  // the game catch up with a few more.
  L.check(what('right held about as long as the finger was (105 animation frames)'), held(39, 0) >= 80 && held(39, 0) <= 160, held(39, 0));
  L.check(what('the long jump held about as long as the finger was (40 animation frames)'), held(17, 1) >= 28 && held(17, 1) <= 70, held(17, 1));
  // At most 320 pixels to the edge at 3 a frame is 107 frames; the rest is braking.
  L.check(what('left held long enough to brake at the edge (240 frames, at most 107 to reach it)'), held(37, 0) >= 170, held(37, 0));
  L.check(what('the hidden word arrived typed once'), lines.some((x) => / typed plovex$/.test(x)), lines.filter((x) => /typed/.test(x)).join(' | '));

  // The native game plays the run recorded by touch in step: every picture hash matches.
  const r2 = spawnSync(path.join(native, 'dorvel'), [`--timedemo=${file}`, `--data=${archives}`, '--no-music', '--no-sound'], {
    encoding: 'utf8', timeout: 300000,
    env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', DISPLAY: '', HOME: L.tempdir('home') },
  });
  L.check(what('the native game plays the touch recording back in step'), r2.status === 0,
    `exit ${r2.status}: ${r2.stderr}${r2.stdout}`);
}

L.main(async (defer) => {
  for (const tool of ['dorvel', 'replay_keychanges']) {
    if (!fs.existsSync(path.join(native, tool))) throw new Error(`no ${tool} in ${native}: build it first`);
  }
  const refs = L.references(site, native);
  const archives = L.extractarchives(site, L.tempdir('archives'));
  const server = await L.serve(site);
  defer(server.close);
  const { browser, close } = await L.launch();
  defer(close);
  await play(browser, refs, server, 'landscape', archives);
  await play(browser, refs, server, 'portrait', archives);
});
