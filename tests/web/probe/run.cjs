// Runs the web library probe in Debian's headless chromium and judges what it reports and shows.
// Usage: node run.cjs PROBE-DIR   (PROBE-DIR holds index.html, probe.js, probe.wasm; see build.sh)
// Serves the folder on a free port of 127.0.0.1, loads the page once with the window surface and
// once with an SDL renderer, and checks: SDL and the mixer start on the canvas and Web Audio; the
// canvas shows the four colours the probe painted; the mixer loads the OGG fixture from memory with
// its loop tags (LOOPSTART=0, LOOPLENGTH=44100 of 66150 samples) and decodes all of it; libpng's
// paletted PNG reaches the page as a Blob that the browser decodes to the pixels written.
'use strict';
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const dir = process.argv[2] && path.resolve(process.argv[2]);
if (!dir) {
  console.error('usage: node run.cjs PROBE-DIR');
  process.exit(2);
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(path.resolve(dir)) || !fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The quarters the probe paints, left to right, top to bottom.
const quarters = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 0]];

const failures = [];
function check(what, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok ? '' : ': ' + detail}`);
  if (!ok) failures.push(what);
}

async function runone(browser, url, variant) {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} for ${r.url()}`); });
  await page.goto(url, { waitUntil: 'load' });
  try {
    await page.waitForFunction('window.probe !== undefined', { timeout: 30000 });
  } catch (e) {
    check(`${variant}: the probe reported within 30 s`, false, errors.join(' | ') || String(e));
    await page.close();
    return;
  }
  const probe = await page.evaluate(() => window.probe);
  const audio = await page.evaluate(() => (window.Module.SDL2 && window.Module.SDL2.audioContext
    ? window.Module.SDL2.audioContext.state : 'none'));
  console.log(`${variant}: ${JSON.stringify(probe)} audio context ${audio}`);
  check(`${variant}: the probe ran`, probe.ok === true, probe.error);
  if (!probe.ok) return;
  check(`${variant}: SDL 2.26.5 and SDL_mixer 2.6.2`, probe.sdl === '2.26.5' && probe.mixer === '2.6.2',
    `${probe.sdl}, ${probe.mixer}`);
  check(`${variant}: emscripten video and audio drivers`,
    probe.videodriver === 'emscripten' && probe.audiodriver === 'emscripten',
    `${probe.videodriver}, ${probe.audiodriver}`);
  check(`${variant}: an exception caught`, probe.exceptions === true, 'not caught');
  check(`${variant}: music decoders OGG and WAVE only`,
    JSON.stringify([...probe.musicdecoders].sort()) === '["OGG","WAVE"]', probe.musicdecoders.join(','));
  check(`${variant}: the music is OGG Vorbis and plays`, probe.ogg && probe.playing, `ogg ${probe.ogg}, playing ${probe.playing}`);
  check(`${variant}: loop tags read (start 0 s, length 1 s)`,
    probe.loopstart === 0 && Math.abs(probe.looplength - 1) < 1e-6, `${probe.loopstart}, ${probe.looplength}`);
  check(`${variant}: duration 1.5 s`, Math.abs(probe.duration - 1.5) < 1e-6, probe.duration);
  const frames = Math.round(66150 * probe.rate / 44100);
  check(`${variant}: the whole OGG decoded (${frames} frames at ${probe.rate} Hz)`,
    probe.rate === 44100 && probe.channels === 2 && probe.chunkframes === frames,
    `${probe.chunkframes} frames, ${probe.rate} Hz, ${probe.channels} channels`);
  check(`${variant}: libpng 1.6.39 and zlib 1.2.13`, probe.libpng === '1.6.39' && probe.zlib === '1.2.13',
    `${probe.libpng}, ${probe.zlib}`);
  const png = await page.evaluate(async () => {
    const bytes = new Uint8Array(await window.probePng.arrayBuffer());
    const bitmap = await createImageBitmap(window.probePng);
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const data = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const pixels = [];
    for (let i = 0; i < data.length; i += 4) pixels.push([data[i], data[i + 1], data[i + 2]]);
    // IHDR's colour type, byte 25 of the file: 3 is paletted.
    return { width: bitmap.width, height: bitmap.height, colourtype: bytes[25], pixels };
  });
  const wanted = [0, 1, 2, 3, 3, 2, 1, 0].map((i) => quarters[i]);
  check(`${variant}: the PNG is 4x2, paletted, with the pixels written`,
    png.width === 4 && png.height === 2 && png.colourtype === 3 &&
    JSON.stringify(png.pixels) === JSON.stringify(wanted), JSON.stringify(png));
  check(`${variant}: no errors on the console`, errors.length === 0, errors.join(' | '));

  // What the page shows: a screenshot of the canvas, decoded by the page itself, sampled at the
  // middle of each quarter.
  const canvas = await page.$('canvas');
  const box = await canvas.boundingBox();
  const shot = await page.screenshot({ encoding: 'base64', clip: box });
  const pixels = await page.evaluate(async (png, w, h) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const at = (x, y) => Array.from(ctx.getImageData(Math.floor(x * img.width / w), Math.floor(y * img.height / h), 1, 1).data.slice(0, 3));
    return [at(w / 4, h / 4), at(3 * w / 4, h / 4), at(w / 4, 3 * h / 4), at(3 * w / 4, 3 * h / 4)];
  }, shot, box.width, box.height);
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 8);
  check(`${variant}: the canvas is ${box.width}x${box.height}`, box.width === 320 && box.height === 240,
    `${box.width}x${box.height}`);
  check(`${variant}: the canvas shows the four colours painted`,
    pixels.every((p, i) => near(p, quarters[i])), JSON.stringify(pixels));
  await page.close();
}

(async () => {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dorvel-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
  try {
    await runone(browser, base, 'surface');
    await runone(browser, base + '?renderer', 'renderer');
  } catch (e) {
    check('the probe page', false, String(e));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failures.length ? `${failures.length} checks failed` : 'all checks passed');
  process.exit(failures.length ? 1 : 0);
})();
