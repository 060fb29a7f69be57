// The game's sound in the page, under the autoplay rule a browser applies to a page nobody has
// touched: no sound before the first click, then the title music, mixed by SDL on the page's main
// thread, and no audible gap when a frame takes long (the main thread blocked for 60 ms a few times).
// The mixed output is tapped on the audio thread by an AudioWorklet that finds gaps; a one-second
// stall, which no output buffer covers, shows that it hears a gap when there is one.
//
// Chromium's --autoplay-policy=user-gesture-required holds back sound only in frames of another
// origin: a page's own AudioContext starts running. Desktop Chrome's own rule, sound after the first
// activation of the document, is document-user-activation-required, with Web Audio not exempted
// (headless chromium exempts it: the AutoplayIgnoresWebAudio blink feature).
// Usage: node audio.cjs SITE-DIR NATIVE-BUILD
'use strict';
const L = require('./lib.cjs');

const [site, native] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node audio.cjs SITE-DIR NATIVE-BUILD');
  process.exit(2);
}
const gapms = 5;       // a gap longer than this is heard as a drop-out
const stallms = 60;    // a long frame
const stalls = 5;

// The recorder, on the audio thread: from the first sound after each 'reset', the loudness and the
// gaps, runs of frames that are digital silence (every channel exactly 0) or part of a 128-frame block
// repeated exactly from the seconds before: what plays when nobody fills an output buffer in time
// (chromium plays a ScriptProcessorNode's stale buffer again; decoded music never repeats a block
// bit for bit).
const recorder = `
class Recorder extends AudioWorkletProcessor {
  constructor() {
    super();
    this.reset();
    this.port.onmessage = (e) => {
      if (e.data === 'reset') this.reset();
      else this.port.postMessage({ frames: this.frames, heard: this.heard, sumsq: this.sumsq, longest: this.longest,
        gaps: this.gaps, rate: sampleRate, from: this.from });
    };
  }
  reset() {
    this.heard = false; this.from = null; this.frames = 0; this.sumsq = 0; this.run = 0; this.runkind = ''; this.longest = 0;
    this.gaps = []; this.blocks = 0; this.seen = new Map();
  }
  // FNV-1a over the bits of every sample of the block.
  hash(channels) {
    let h = 0x811c9dc5;
    for (const c of channels) {
      const bits = new Uint32Array(c.buffer, c.byteOffset, c.length);
      for (let i = 0; i < bits.length; i++) h = Math.imul(h ^ bits[i], 0x01000193);
    }
    return h >>> 0;
  }
  process(inputs) {
    const channels = inputs[0] || [];
    const n = channels.length ? channels[0].length : 128;
    this.blocks += 1;
    let repeated = false;
    if (channels.some((c) => c.some((v) => v !== 0))) {
      const h = this.hash(channels);
      const last = this.seen.get(h);
      repeated = last !== undefined && this.blocks - last < 1000;
      this.seen.set(h, this.blocks);
    }
    for (let i = 0; i < n; i++) {
      let silent = true;
      for (const c of channels) {
        const v = c[i];
        if (v !== 0) silent = false;
        if (this.heard) this.sumsq += v * v / channels.length;
      }
      if (!silent && !this.heard) {
        this.heard = true;
        this.from = currentFrame + i;
      }
      if (!this.heard) continue;
      this.frames += 1;
      if (silent || repeated) {
        this.run += 1;
        const kind = silent ? 'silence' : 'repeat';
        if (!this.runkind.includes(kind)) this.runkind += (this.runkind ? '+' : '') + kind;
      } else if (this.run) {
        if (this.run > this.longest) this.longest = this.run;
        // Where the gap began on the context's clock (currentFrame), to tell which stall it follows.
        if (this.run > sampleRate * ${gapms} / 1000 && this.gaps.length < 20) this.gaps.push([currentFrame + i - this.run, this.run, this.runkind]);
        this.run = 0;
        this.runkind = '';
      }
    }
    return true;
  }
}
registerProcessor('dorvel-recorder', Recorder);
`;

// What the recorder has heard since its last reset: seconds, loudness (dBFS RMS), longest gap (ms), and
// the gaps; `stalls` (the context's frames when they began) sorts the gaps into those that began within
// half a second after the end of a stall and the others.
async function heard(page, stalls = [], stallframes = 0) {
  const r = await L.peek(page, () => new Promise((resolve) => {
    window.dorvelrecorder.port.onmessage = (e) => resolve(e.data);
    window.dorvelrecorder.port.postMessage('report');
  }));
  return {
    seconds: r.frames / r.rate,
    heard: r.heard,
    dbfs: r.frames ? 10 * Math.log10(r.sumsq / r.frames + 1e-12) : -Infinity,
    longestms: 1000 * r.longest / r.rate,
    gaps: r.gaps.map(([at, n, kind]) => `${(1000 * n / r.rate).toFixed(1)} ms of ${kind} at ${((at - r.from) / r.rate).toFixed(2)} s`),
    afterstall: r.gaps.filter(([at]) => stalls.some((t) => at >= t && at < t + stallframes + r.rate / 2)).length,
  };
}
const describe = (h) => `${h.seconds.toFixed(2)} s heard, ${h.dbfs.toFixed(1)} dBFS RMS, longest gap ` +
  `${h.longestms.toFixed(1)} ms${h.gaps.length ? `: ${h.gaps.join(', ')}` : ''}`;
// Blocks the page's main thread for `ms`; returns when it began on the audio context's clock, in frames.
const busy = (page, ms) => L.peek(page, (t) => {
  const ctx = window.Module.SDL2.audioContext;
  const at = Math.round(ctx.currentTime * ctx.sampleRate);
  const end = performance.now() + t;
  while (performance.now() < end);
  return at;
}, ms);
const recorderdo = (page, what) => L.peek(page, (w) => window.dorvelrecorder.port.postMessage(w), what);

L.main(async (defer) => {
  const refs = L.references(site, native);
  // The recorder is served beside the page: the page's policy lets worklets come from its own site only.
  const server = await L.serve(site, { replace: { 'dorvel-recorder.js': recorder } });
  defer(server.close);
  const { browser, close } = await L.launch({ autoplay: 'document-user-activation-required',
    args: ['--disable-blink-features=AutoplayIgnoresWebAudio'] });
  defer(close);
  // Wider than 4:3: black page beside the canvas, where a click wakes the audio without reaching the game.
  const { page, problems } = await L.newpage(browser, { width: 1200, height: 720 });
  await page.goto(server.base, { waitUntil: 'load' });
  const d = await L.waitstate(page, ['running', 'ended', 'error'], 120);
  if (!L.check('the game runs', d.state === 'running', JSON.stringify(d))) return;
  await L.waitscreen(page, refs, ['title-a', 'title-b'], 120, { fraction: 1 });

  const audio = () => L.peek(page, () => {
    const s = window.Module.SDL2;
    return s && s.audioContext ? { state: s.audioContext.state,
      buffer: s.audio && s.audio.scriptProcessorNode ? s.audio.scriptProcessorNode.bufferSize : null,
      rate: s.audioContext.sampleRate } : null;
  });
  const before = await audio();
  L.check('before any input the game\'s AudioContext exists and is not running', before !== null && before.state !== 'running',
    JSON.stringify(before));
  if (!before) return;
  console.log(`SDL's output: a ScriptProcessorNode of ${before.buffer} frames at ${before.rate} Hz`);

  const box = (await L.shootcanvas(page)).box;
  await page.mouse.click(box.x / 2, box.y + box.height / 2);
  const running = await L.waitfor(page, 10, () => window.Module.SDL2.audioContext.state === 'running');
  L.check('after a click on the page the AudioContext runs', running, JSON.stringify(await audio()));
  if (!running) return;

  await L.peek(page, async () => {
    const ctx = window.Module.SDL2.audioContext;
    await ctx.audioWorklet.addModule('dorvel-recorder.js');
    const node = new AudioWorkletNode(ctx, 'dorvel-recorder', { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2] });
    window.Module.SDL2.audio.scriptProcessorNode.connect(node);
    node.connect(ctx.destination);  // it outputs nothing; connected so that the graph pulls it
    window.dorvelrecorder = node;
  });

  // Undisturbed first: the music sounds, and the tune itself has no such silence.
  await L.sleep(3000);
  const calm = await heard(page);
  console.log(`undisturbed: ${describe(calm)}`);
  L.check('the title music sounds (louder than -45 dBFS RMS over 2 s and more)',
    calm.heard && calm.seconds >= 2 && calm.dbfs > -45, describe(calm));
  L.check(`undisturbed, no gap longer than ${gapms} ms`, calm.heard && calm.gaps.length === 0, describe(calm));

  // Long frames. A gap that begins during a stall or within half a second after it is the stall's;
  // any other is the page not keeping pace by itself (the game's own frames, or a machine too busy).
  const rate = before.rate;
  await recorderdo(page, 'reset');
  await L.sleep(500);
  const starts = [];
  for (let i = 0; i < stalls; i++) {
    starts.push(await busy(page, stallms));
    await L.sleep(700);
  }
  await L.sleep(1000);
  const stalled = await heard(page, starts, stallms * rate / 1000);
  console.log(`with ${stalls} stalls of ${stallms} ms: ${describe(stalled)}; ${stalled.afterstall} of the gaps after a stall`);
  L.check(`${stalls} main-thread stalls of ${stallms} ms cause no gap longer than ${gapms} ms`,
    stalled.heard && stalled.afterstall === 0, `${describe(stalled)}; SDL's buffer is ${before.buffer} frames`);
  L.check(`and between them no gap either`, stalled.heard && stalled.gaps.length === stalled.afterstall, describe(stalled));

  // The recorder hears a real gap, and places it: one second without the main thread outlasts any
  // output buffer.
  await recorderdo(page, 'reset');
  await L.sleep(500);
  const long = await busy(page, 1000);
  await L.sleep(1000);
  const gap = await heard(page, [long], rate);
  console.log(`with a stall of 1 s: ${describe(gap)}`);
  L.check('a stall of 1 s is heard as a gap after it (the recorder sees drop-outs)', gap.afterstall > 0, describe(gap));

  const after = await L.dorvel(page);
  L.check('the game still runs, with no message', after.state === 'running' && after.messages.length === 0, JSON.stringify(after));
  L.check('no console errors or missing files', problems.length === 0, problems.join(' | '));
});
