// A fault in play is said, never left as a page that looks alive and is not: one drawing call that
// throws (the canvas's putImageData, made to fail once) ends the game with a plain message and the
// end screen with "Play again"; no game frame runs after it, the sound stops, the keys are the page's
// again, and "Play again" starts the game anew.
// Usage: node fault.cjs SITE-DIR NATIVE-BUILD
'use strict';
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node fault.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}

L.main(async (defer) => {
  const { refs, server, page } = await L.openpage(site, native, defer);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.base, { waitUntil: 'load' });
  const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check('the game runs', d.state === 'running', JSON.stringify(d))) return;
  await L.waitscreen(page, refs, ['title-a', 'title-b'], 120, { fraction: 1 });

  // The next picture the game puts on the canvas throws.
  await L.peek(page, () => {
    const proto = CanvasRenderingContext2D.prototype;
    const put = proto.putImageData;
    proto.putImageData = function () {
      proto.putImageData = put;
      throw new Error('the canvas refused the picture');
    };
  });
  const end = await L.waitstate(page, ['ended', 'error'], 30).catch((e) => ({ state: e.message }));
  L.check('the fault ends the game', end.state === 'ended', JSON.stringify(end));
  L.check('the page knows what stopped it', /the canvas refused the picture/.test(end.fault || ''), JSON.stringify(end.fault));
  const screen = await L.peek(page, () => ({
    shown: document.getElementById('ended').getClientRects().length > 0,
    title: document.getElementById('endedtitle').textContent,
    why: document.getElementById('endedwhy').textContent,
    again: document.getElementById('again').getClientRects().length > 0,
  }));
  L.check('the end screen says plainly that the game stopped, and why',
    screen.shown && /stopped/.test(screen.title) && /went wrong/.test(screen.why) && /refused the picture/.test(screen.why),
    JSON.stringify(screen));
  L.check('it offers "Play again"', screen.again, JSON.stringify(screen));

  // Nothing runs on behind it.
  const frames = end.frames;
  await L.sleep(1500);
  const later = await L.dorvel(page);
  L.check('no game frame runs after the fault', later.frames === frames, `${frames} then ${later.frames}`);
  const audio = await L.peek(page, () => {
    const ctx = window.Module.SDL2 && window.Module.SDL2.audioContext;
    return ctx ? ctx.state : 'none';
  });
  L.check('the sound is stopped', audio === 'suspended' || audio === 'none', audio);
  L.check('the one error is the fault', errors.length === 1 && /refused the picture/.test(errors[0]), errors.join(' | '));

  // Enter on the focused button is the page's again: it starts the game anew.
  await L.press(page, 'Enter');
  await L.waitfor(page, 30, () => !!window.dorvel && window.dorvel.state === 'loading');
  const again = await L.waitstate(page, ['running', 'ended', 'error'], 120).catch((e) => ({ state: e.message }));
  L.check('"Play again", pressed with Enter, starts the game anew', again.state === 'running' && again.fault === null,
    JSON.stringify(again));
});
