// Mouse and keys on the page reach the game: a click on the title brings the rider choice, Esc there
// the quit question, Esc again ends the game and the page shows its end screen, whose button starts
// the game again. Each screen is judged by a screenshot against the native game's frame; the pointer
// (drawn by the game where the mouse is) is left out of the comparison.
// Usage: node input.cjs SITE-DIR NATIVE-BUILD
'use strict';
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node input.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}

L.main(async (defer) => {
  const { refs, server, page, problems } = await L.openpage(site, native, defer);
  await page.goto(server.base, { waitUntil: 'load' });
  const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check('the game runs', d.state === 'running', JSON.stringify(d))) return;

  // A screen counts as reached when every sampled point away from the pointer shows it; input waits a
  // little more, since a screen matches before its fade-in has quite ended and the game takes no
  // input during a fade.
  const reach = async (what, names, mask, seconds) => {
    try {
      const { m } = await L.waitscreen(page, refs, names, seconds, { fraction: 1, mask });
      L.check(`${what}: the canvas shows ${m.name}`, true);
      await L.sleep(400);
      return true;
    } catch (e) {
      return L.check(`${what}`, false, e.message);
    }
  };

  if (!await reach('after loading', ['title-a', 'title-b'], [], 120)) return;
  const box = (await L.shootcanvas(page)).box;
  // Where the native frames have the pointer: the click on the title and the quit button.
  const titleclick = [500, 50];
  const quitbutton = [320, 420];
  await L.clickframe(page, box, ...titleclick);
  if (!await reach('a click on the title', ['choice-a', 'choice-b'], [L.pointer(...titleclick)], 30)) return;

  // The pointer over the quit button, as in the native quit frame; Esc asks the question.
  const [px, py] = L.onpage(box, ...quitbutton);
  await page.mouse.move(px, py);
  if (!await reach('the pointer over the quit button', ['hover-a', 'hover-b'], [L.pointer(...quitbutton)], 30)) return;
  await L.press(page, 'Escape');
  if (!await reach('Esc on the rider choice', ['quit'], [L.pointer(...quitbutton)], 30)) return;

  // Esc on the question quits: the page says thanks and offers to play again.
  await L.press(page, 'Escape');
  const end = await L.waitstate(page, ['ended', 'error'], 30).catch((e) => ({ state: e.message }));
  L.check('Esc on the quit question ends the game with exit code 0', end.state === 'ended' && end.exitcode === 0,
    JSON.stringify(end));
  const text = await L.visibletext(page);
  L.check('the page shows "Thanks for playing" and the button to play again',
    /Thanks for playing/.test(text) && await L.peek(page, () => document.getElementById('again').getClientRects().length > 0),
    JSON.stringify(text));
  L.check('no console errors or missing files', problems.length === 0, problems.join(' | '));

  // The button starts a new game in the same tab.
  await page.click('#again');
  await L.waitfor(page, 30, () => !!window.dorvel && window.dorvel.state === 'loading');
  const again = await L.waitstate(page, ['running', 'ended', 'error'], 120).catch((e) => ({ state: e.message }));
  L.check('"Play again" starts the game anew', again.state === 'running', JSON.stringify(again));
  if (again.state === 'running') await reach('after playing again', ['title-a', 'title-b'], [], 120);
});
