// The game keeps real time whatever the rate of the page's animation frames: with the frames given at
// 30, 50, 60, 75, 120 and 144 a second, and at a rate that changes every 700 ms, the title runs 60
// game frames a real second (the game's frame counter against the page's clock), never more, and less
// only by the time the page itself was stalled beyond what the game makes up.
// Usage: node pace.cjs SITE-DIR NATIVE-BUILD
'use strict';
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node pace.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}
const rates = [30, 50, 60, 75, 120, 144, [30, 144, 50, 120, 60, 75]];

L.main(async (defer) => {
  const { refs, server, page, problems } = await L.openpage(site, native, defer);
  await page.evaluateOnNewDocument(L.chosenrate);
  await page.goto(server.base, { waitUntil: 'load' });
  const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check('the game runs', d.state === 'running', JSON.stringify(d))) return;
  await L.waitscreen(page, refs, ['title-a', 'title-b'], 120, { fraction: 1 });

  for (const hz of rates) {
    const r = await L.gamepace(page, hz, 5);
    const name = Array.isArray(hz) ? `a rate changing every 700 ms (${hz.join(', ')})` : `${hz} animation frames a second`;
    console.log(`${name}: ${r.delivered.toFixed(1)} given a second, ${r.frames} game frames in ${r.real.toFixed(2)} s: ` +
      `${r.pace.toFixed(3)} game seconds a second; the page stalled beyond 100 ms for ${(100 * r.stalled).toFixed(1)} % of it`);
    // Never faster; slower only by the time the page itself stalled for longer than the game makes up
    // (a loaded machine), two frames for where the counts fall, and 3 % more lost on the 2-core machine
    // under a full build beyond the stalls the page's timer measures. Without the catch-up
    // the game ran at 0.50 at 30 and 0.83 at 50 animation frames a second.
    L.check(`${name}: the game keeps real time`, r.pace <= 1.02 && r.pace >= 0.97 - r.stalled - 2 / 60 / r.real,
      `${r.pace.toFixed(3)}, stalled ${r.stalled.toFixed(3)}`);
  }
  const after = await L.dorvel(page);
  L.check('the game still runs, with no message', after.state === 'running' && after.messages.length === 0, JSON.stringify(after));
  L.check('no console errors or missing files', problems.length === 0, problems.join(' | '));
});
