// The shipped recorded run, made by the native game, played in the page: playback compares the hashes
// of the game's state and of the picture with the recording's every 60 frames (the picture's where the
// page's archives are the ones the run was made with) and ends with exit code 3 at the first
// difference, so exit code 0 means the page made the same game frame for frame.
//   timedemo: ?timedemo= (unpaced); the page shows the time demo's line, counting the recording's frames.
//   play:     ?play= (paced at 60 frames a second, about two and a half minutes).
// Usage: node replay.cjs SITE-DIR NATIVE-BUILD timedemo|play
'use strict';
const fs = require('fs');
const path = require('path');
const L = require('./lib.cjs');

const [site, , mode] = process.argv.slice(2);
if (!site || !['timedemo', 'play'].includes(mode)) {
  console.error('usage: node replay.cjs SITE-DIR NATIVE-BUILD timedemo|play');
  process.exit(2);
}
const recording = 'threelevels.dvr';

// The frame count in the recording's end record: 0xFF, u32 frames, u64 state hash, u64 picture hash
// (docs/replays.md).
function recordedframes(file) {
  const bytes = fs.readFileSync(file);
  const end = bytes.length - 21;
  if (bytes[end] !== 0xff) throw new Error(`${file} does not end with an end record`);
  return bytes.readUInt32LE(end + 1);
}

L.main(async (defer) => {
  const frames = recordedframes(path.join(site, recording));
  const server = await L.serve(site);
  defer(server.close);
  const { browser, close } = await L.launch();
  defer(close);
  const { page, problems } = await L.newpage(browser);
  await page.goto(`${server.base}?${mode}=${recording}`, { waitUntil: 'load' });
  const started = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check('the game runs', started.state === 'running', JSON.stringify(started))) return;
  const t0 = Date.now();
  // Generous: paced, the run is 8 700 frames at 60 a second; a busy machine may show fewer.
  const d = await L.waitstate(page, ['ended', 'error'], mode === 'play' ? 900 : 600);
  console.log(`${mode} of ${frames} frames ended after ${((Date.now() - t0) / 1000).toFixed(1)} s with ${JSON.stringify(d)}`);
  L.check(`the ${mode} ends with exit code 0: every recorded hash matched`, d.state === 'ended' && d.exitcode === 0,
    `state ${d.state}, exit code ${d.exitcode}, stderr ${JSON.stringify(d.stderr)}`);
  if (mode === 'timedemo') {
    const shown = await L.peek(page, () => {
      const o = document.getElementById('notes');
      return o.getClientRects().length ? o.innerText : '';
    });
    const line = /^timedemo: (\d+) frames, [\d.]+ s, [\d.]+ frames a second, [\d.]+ ms CPU a frame$/m.exec(shown);
    L.check('the page shows the time demo\'s line', line !== null, JSON.stringify(shown));
    if (line) L.check(`the line counts the recording's ${frames} frames`, Number(line[1]) === frames, line[0]);
  }
  L.check('no console errors or missing files', problems.length === 0, problems.join(' | '));
});
