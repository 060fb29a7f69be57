// The game's notes never hide the picture and go away: two F12 presses (each prints where its
// screenshot went) put two lines in a strip below the canvas, which makes room for them and stays
// 4:3 with its drawing buffer at its size; nothing of the page lies over the canvas; a few seconds
// later the notes are gone and the canvas has its full size again.
// Usage: node notes.cjs SITE-DIR NATIVE-BUILD
'use strict';
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node notes.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}

// The canvas's box and drawing buffer, the notes shown and their box, and every element of the page
// drawn over the canvas (the full-screen button is the page's one control, and left out).
const layout = (page) => L.peek(page, () => {
  const c = document.getElementById('canvas');
  const r = c.getBoundingClientRect();
  const over = [];
  for (const e of document.querySelectorAll('body *')) {
    if (e === c || e.contains(c) || e.id === 'fullscreen' || e.closest('#fullscreen') || e.getClientRects().length === 0) continue;
    const o = e.getBoundingClientRect();
    if (o.width > 0 && o.height > 0 && o.right > r.left && o.left < r.right && o.bottom > r.top && o.top < r.bottom) {
      over.push(`${e.tagName}#${e.id}.${e.className}`);
    }
  }
  const notes = document.getElementById('notes');
  return {
    canvas: { w: r.width, h: r.height, bw: c.width, bh: c.height },
    lines: Array.from(notes.querySelectorAll('p')).map((p) => p.textContent),
    over,
  };
});

L.main(async (defer) => {
  const { refs, server, page, problems } = await L.openpage(site, native, defer);
  await page.goto(server.base, { waitUntil: 'load' });
  await L.waitstate(page, ['running'], 120);
  // In a window: the first key would otherwise take full screen, as the default settings ask.
  await L.startwindowed(page);
  const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check('the game runs', d.state === 'running', JSON.stringify(d))) return;
  await L.waitscreen(page, refs, ['title-a', 'title-b'], 120, { fraction: 1 });
  const before = await layout(page);

  await L.press(page, 'F12');
  await L.sleep(400);
  await L.press(page, 'F12');
  await L.waitfor(page, 10, () => document.querySelectorAll('#notes p').length >= 2);
  await L.sleep(500);
  const during = await layout(page);
  console.log(`before: ${JSON.stringify(before.canvas)}; with the notes: ${JSON.stringify(during)}`);
  L.check('both screenshots are told', during.lines.length === 2 && during.lines.every((l) => /screenshot offered/.test(l)),
    JSON.stringify(during.lines));
  L.check('nothing lies over the canvas', during.over.length === 0, during.over.join(', '));
  const fourbythree = (c) => Math.abs(c.w * 3 - c.h * 4) <= 4;
  L.check('the canvas stays 4:3, with its drawing buffer at its size', fourbythree(during.canvas) &&
    during.canvas.bw === during.canvas.w && during.canvas.bh === during.canvas.h, JSON.stringify(during.canvas));

  // The notes go; the canvas takes its room back.
  const gone = await L.waitfor(page, 20, () => document.querySelectorAll('#notes p').length === 0);
  await L.sleep(500);
  const after = await layout(page);
  L.check('the notes go away', gone && after.lines.length === 0, JSON.stringify(after.lines));
  L.check('and the canvas has its full size again', after.canvas.w === before.canvas.w && after.canvas.h === before.canvas.h &&
    after.canvas.bw === after.canvas.w, `${JSON.stringify(before.canvas)} then ${JSON.stringify(after.canvas)}`);
  const end = await L.dorvel(page);
  L.check('the game still runs, with no message', end.state === 'running' && end.messages.length === 0, JSON.stringify(end));
  L.check('no console errors or missing files', problems.length === 0, problems.join(' | '));
});
