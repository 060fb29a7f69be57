// The web build's figures against their targets: the time demo in the page against the native one
// (frames a second, CPU a frame), frames shown a second in paced play, game seconds a real second at
// animation-frame rates from 30 to 144 a second, the site's size as transferred, and the time from
// navigation to the first picture. Prints the figures and the ratios;
// exits with 1 when a target is missed.
// Usage: node webbench.cjs SITE-DIR NATIVE-BUILD
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');
const L = require('../../tests/web/page/lib.cjs');

const [site, native] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!site || !native) {
  console.error('usage: node webbench.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}
const recording = 'threelevels.dvr';
const targets = {
  cpuratio: 2,           // the page's CPU a frame at most twice the native game's
  shownrate: 59,         // frames shown a second in paced play (60, less one for where a count's second falls)
  sitebytes: 6e6,        // the site gzipped (gzip -9), file by file
  firstpicture: 3,       // seconds from navigation to the first picture, served from this machine
  pace: 0.02,            // game seconds a real second within this of 1 at every rate of animation frames
};
const rates = [30, 50, 60, 75, 120, 144, [30, 144, 50, 120, 60, 75]];
const loads = 3;         // page loads timed for the first picture; the median is judged

const timedemoline = /timedemo: (\d+) frames, ([\d.]+) s, ([\d.]+) frames a second, ([\d.]+) ms CPU a frame/;
const missed = [];
function figure(what, value, target, ok) {
  console.log(`${ok ? 'ok    ' : 'MISSED'} ${what}: ${value}${target ? ` (target ${target})` : ''}`);
  if (!ok) missed.push(what);
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// In the page from its first script on: every frame the game uploads to the canvas (WebGL
// texSubImage2D, or a 2D canvas's putImageData) is fingerprinted; each animation frame notes whether
// the canvas got a different picture since the last, and the first upload that is not all black.
function instrument() {
  const seen = { last: null, changed: false, firstlit: null, firstshown: null, shown: [], frames: [], long: [] };
  window.dorvelbench = seen;
  // Tasks of 50 ms and more on the main thread, which SDL's audio and the animation frames wait behind.
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) seen.long.push([e.startTime, e.duration]);
  }).observe({ type: 'longtask', buffered: true });
  const look = (data) => {
    if (!data || !data.buffer) return;
    const words = new Uint32Array(data.buffer, data.byteOffset, data.byteLength >> 2);
    let h = 0x811c9dc5;
    let lit = false;
    for (let i = 0; i < words.length; i += 61) {
      h = Math.imul(h ^ words[i], 0x01000193);
      if ((words[i] & 0x00ffffff) !== 0) lit = true;  // RGB of RGBA or BGRA, either way round
    }
    if (h !== seen.last) seen.changed = true;
    seen.last = h;
    if (lit && seen.firstlit === null) seen.firstlit = performance.now();
  };
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
    const upload = proto.texSubImage2D;
    proto.texSubImage2D = function (...a) {
      look(a[a.length - 1]);
      return upload.apply(this, a);
    };
  }
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    look(image && image.data);
    return put.call(this, image, ...rest);
  };
  const tick = (t) => {
    seen.frames.push(t);
    if (seen.changed) {
      seen.shown.push(t);
      if (seen.firstshown === null && seen.firstlit !== null) seen.firstshown = t;
    }
    seen.changed = false;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// The native time demo, in a folder holding the archives the site packs.
function nativetimedemo() {
  const work = L.tempdir('bench');
  try {
    const game = L.extractarchives(site, path.join(work, 'game'));
    const r = spawnSync(path.join(native, 'dorvel'), [`--timedemo=${path.join(site, recording)}`], {
      cwd: game, env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' }, encoding: 'utf8',
      timeout: 600000,
    });
    const m = timedemoline.exec(r.stdout);
    if (r.status !== 0 || !m) throw new Error(`native time demo: exit ${r.status}: ${r.stdout}${r.stderr}`);
    return { line: m[0], frames: Number(m[1]), seconds: Number(m[2]), fps: Number(m[3]), cpu: Number(m[4]) };
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// The page's renderer so far (ms), from the DevTools protocol: the main thread's time in tasks (busy),
// in script, and on the CPU.
async function busytime(client) {
  const { metrics } = await client.send('Performance.getMetrics');
  const get = (name) => 1000 * metrics.find((m) => m.name === name).value;
  return { task: get('TaskDuration'), script: get('ScriptDuration'), thread: get('ThreadTime') };
}

async function pagetimedemo(browser, base) {
  const { page } = await L.newpage(browser);
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  await page.goto(`${base}?timedemo=${recording}`, { waitUntil: 'load' });
  await L.waitstate(page, ['running', 'ended', 'error'], 120);
  const t0 = await busytime(client);
  const d = await L.waitstate(page, ['ended', 'error'], 900);
  const t1 = await busytime(client);
  const m = timedemoline.exec(d.stdout.join('\n'));
  await page.close();
  if (d.exitcode !== 0 || !m) throw new Error(`page time demo: ${JSON.stringify(d)}`);
  const frames = Number(m[1]);
  return { line: m[0], frames, fps: Number(m[3]), cpu: (t1.task - t0.task) / frames, script: (t1.script - t0.script) / frames,
    thread: (t1.thread - t0.thread) / frames };
}

// Paced play: frames shown a second while the riders ride, from a quarter of the run to a tenth
// before its end (start-up, the menus and the last screens left out).
async function pageplay(browser, base) {
  const { page } = await L.newpage(browser);
  await page.evaluateOnNewDocument(instrument);
  await page.goto(`${base}?play=${recording}`, { waitUntil: 'load' });
  await L.waitstate(page, ['running', 'ended', 'error'], 120);
  const d = await L.waitstate(page, ['ended', 'error'], 900);
  const seen = await L.peek(page, () => ({ shown: window.dorvelbench.shown, frames: window.dorvelbench.frames,
    long: window.dorvelbench.long }));
  await page.close();
  if (d.exitcode !== 0) throw new Error(`paced play: ${JSON.stringify(d)}`);
  const first = seen.shown[0];
  const last = seen.shown[seen.shown.length - 1];
  const from = first + (last - first) * 0.25;
  const to = last - (last - first) * 0.1;
  const within = (ts) => ts.filter((t) => t >= from && t < to).length;
  const seconds = (to - from) / 1000;
  const persecond = [];
  for (let s = from; s + 1000 <= to; s += 1000) persecond.push(seen.shown.filter((t) => t >= s && t < s + 1000).length);
  const long = seen.long.filter(([t]) => t >= from && t < to).sort((a, b) => b[1] - a[1]);
  return { shown: within(seen.shown) / seconds, animation: within(seen.frames) / seconds, seconds, slowest: Math.min(...persecond),
    run: (last - first) / 1000, long: long.length,
    longest: long.slice(0, 3).map(([t, d]) => `${Math.round(d)} ms at ${((t - first) / 1000).toFixed(1)} s`) };
}

// Game seconds a real second at each rate of animation frames (the page's animation frames replaced by
// ones at the chosen rate), on the title, which runs a game frame a slot.
async function pagepace(browser, base) {
  const { page } = await L.newpage(browser);
  await page.evaluateOnNewDocument(L.chosenrate);
  await page.goto(base, { waitUntil: 'load' });
  await L.waitstate(page, ['running'], 120);
  // Past the intro and the title's fade-in.
  await L.sleep(15000);
  const out = [];
  for (const hz of rates) out.push(await L.gamepace(page, hz, 8));
  await page.close();
  return out;
}

async function firstpicture(base) {
  const times = [];
  for (let i = 0; i < loads; i++) {
    // A browser of its own each time: nothing cached, as for a first visit.
    const { browser, close } = await L.launch();
    try {
      const { page } = await L.newpage(browser);
      await page.evaluateOnNewDocument(instrument);
      await page.goto(base, { waitUntil: 'load' });
      if (!await L.waitfor(page, 120, () => window.dorvelbench.firstshown !== null)) throw new Error('no picture within 120 s');
      times.push(await L.peek(page, () => window.dorvelbench.firstshown) / 1000);
    } finally {
      await close();
    }
  }
  return times;
}

function sitesize() {
  const files = fs.readdirSync(site).filter((f) => fs.statSync(path.join(site, f)).isFile());
  const rows = files.map((f) => {
    const raw = fs.readFileSync(path.join(site, f));
    return { f, raw: raw.length, gz: zlib.gzipSync(raw, { level: 9 }).length };
  });
  for (const r of rows) console.log(`       ${r.f.padEnd(16)} ${String(r.raw).padStart(9)} bytes, ${String(r.gz).padStart(9)} gzipped`);
  return { raw: rows.reduce((s, r) => s + r.raw, 0), gz: rows.reduce((s, r) => s + r.gz, 0) };
}

// Runs one measurement; one that cannot be made counts as a missed target, and the others still run.
async function measure(what, fn) {
  try {
    await fn();
  } catch (e) {
    figure(what, `not measured: ${e.message}`, '', false);
  }
}

const load = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');

(async () => {
  console.log(`load average at the start: ${load()} (${os.cpus().length} cores)`);
  await measure('site size', async () => {
    const size = sitesize();
    figure('site as transferred (gzip -9, summed)', `${(size.gz / 1e6).toFixed(2)} MB (${(size.raw / 1e6).toFixed(2)} MB unpacked)`,
      `${targets.sitebytes / 1e6} MB`, size.gz <= targets.sitebytes);
  });
  const server = await L.serve(site);
  const { browser, close } = await L.launch();
  try {
    await measure('time demo', async () => {
      const nat = nativetimedemo();
      console.log(`native: ${nat.line}`);
      const web = await pagetimedemo(browser, server.base);
      console.log(`page:   ${web.line}`);
      console.log(`       page main thread a frame: ${web.cpu.toFixed(3)} ms busy in tasks, ${web.script.toFixed(3)} ms of it in ` +
        `script, ${web.thread.toFixed(3)} ms on the CPU`);
      figure('time demo frames a second, native / page', `${nat.fps} / ${web.fps} = ${(nat.fps / web.fps).toFixed(2)}`, '', true);
      figure('CPU a frame, page / native', `${web.cpu.toFixed(3)} / ${nat.cpu} ms = ${(web.cpu / nat.cpu).toFixed(2)}`,
        `${targets.cpuratio}`, web.cpu / nat.cpu <= targets.cpuratio);
    });
    await measure('paced play', async () => {
      const play = await pageplay(browser, server.base);
      console.log(`       paced play: ${play.run.toFixed(1)} s of frames; counted over ${play.seconds.toFixed(1)} s of it, ` +
        `${play.animation.toFixed(1)} animation frames a second, slowest second ${play.slowest} frames shown`);
      console.log(`       ${play.long} main-thread tasks of 50 ms and more while counting; the longest ${play.longest.join(', ') || 'none'}`);
      figure('paced play, frames shown a second', play.shown.toFixed(1), `${targets.shownrate} and more`,
        play.shown >= targets.shownrate);
    });
    await measure('game time', async () => {
      for (const r of await pagepace(browser, server.base)) {
        const name = Array.isArray(r.hz) ? `rate changing every 700 ms among ${r.hz.join('/')}` : `${r.hz} animation frames a second`;
        figure(`game seconds a real second, ${name} (${r.delivered.toFixed(1)} given a second; the page stalled beyond ` +
          `100 ms ${(100 * r.stalled).toFixed(1)} % of the time)`, r.pace.toFixed(3),
          `1.00 ± ${targets.pace}`, Math.abs(r.pace - 1) <= targets.pace);
      }
    });
  } finally {
    await close();
  }
  await measure('first picture', async () => {
    const times = await firstpicture(server.base);
    figure('navigation to the first picture', `${median(times).toFixed(2)} s (median of ${times.map((t) => t.toFixed(2)).join(', ')})`,
      `${targets.firstpicture} s`, median(times) <= targets.firstpicture);
  });
  await server.close();
  console.log(`load average at the end: ${load()}`);
  console.log(missed.length ? `${missed.length} targets missed` : 'all targets met');
  process.exit(missed.length ? 1 : 0);
})().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(2);
});
