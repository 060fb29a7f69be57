// The title as the page shows it: after loading, the canvas shows one of the two title pictures the
// native game draws (the riders' two poses under their two palettes), every sampled point of a
// screenshot in the same one, and over a series of screenshots both of them.
// Usage: node title.cjs SITE-DIR NATIVE-BUILD
'use strict';
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node title.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}
const phases = ['title-a', 'title-b'];
const minshots = 12;

L.main(async (defer) => {
  const { refs, server, page, problems } = await L.openpage(site, native, defer);
  await page.goto(server.base, { waitUntil: 'load' });
  const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check('the game runs', d.state === 'running', JSON.stringify(d))) return;

  // Through the intro and the title's fade-in: a generous wait for a machine under load.
  const first = await L.waitscreen(page, refs, phases, 120, { fraction: 1 });
  console.log(`first title screenshot: ${first.m.name}, ${first.m.equal} of ${first.m.counted} points`);

  // Every screenshot shows one phase on every point; the other phase differs on many of them, so a
  // screenshot with a wrong palette or a mix of the two cannot pass.
  const seen = { 'title-a': 0, 'title-b': 0 };
  const wrong = [];
  let shots = 0;
  const until = Date.now() + 90000;
  while ((shots < minshots || !seen['title-a'] || !seen['title-b']) && Date.now() < until) {
    const shot = await L.shootcanvas(page);
    shots += 1;
    const [a, b] = phases.map((p) => L.match(shot, refs[p]));
    const m = a.share >= b.share ? { name: 'title-a', ...a, other: b } : { name: 'title-b', ...b, other: a };
    console.log(`shot ${shots}: title-a on ${(100 * a.share).toFixed(1)} %, title-b on ${(100 * b.share).toFixed(1)} % of ${a.counted} points`);
    if (m.share === 1) seen[m.name] += 1;
    else wrong.push(`shot ${shots}: ${m.name} on ${m.equal} of ${m.counted} points, other phase on ` +
      `${m.other.equal}; ${m.misses.join(', ')}`);
    await L.sleep(70 + 23 * (shots % 5));  // steps unlike the phases' 8 frames, so both are caught
  }
  console.log(`${shots} screenshots: ${seen['title-a']} title-a, ${seen['title-b']} title-b`);
  L.check('every screenshot shows one title phase on every sampled point', wrong.length === 0, wrong.join(' | '));
  L.check('both title phases are shown', seen['title-a'] > 0 && seen['title-b'] > 0, JSON.stringify(seen));
  const after = await L.dorvel(page);
  L.check('the game still runs, with no message', after.state === 'running' && after.messages.length === 0,
    JSON.stringify(after));
  L.check('no console errors or missing files', problems.length === 0, problems.join(' | '));
});
