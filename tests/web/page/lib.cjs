// Shared by the page's tests and the web benchmarks: serving a site folder, driving Debian's headless
// chromium, the canvas as the page shows it (a screenshot, decoded), and reference frames from the
// native build compared with it.
'use strict';
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

// ---- verdicts -------------------------------------------------------------------------------------

const failures = [];
function check(what, ok, detail) {
  let d = String(detail);
  if (d.length > 2000) d = `${d.slice(0, 2000)}… (${d.length} characters)`;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok ? '' : `: ${d}`}`);
  if (!ok) failures.push(what);
  return ok;
}
function finish() {
  console.log(failures.length ? `${failures.length} checks failed` : 'all checks passed');
  process.exit(failures.length ? 1 : 0);
}
// Runs a test's body with a server and a browser, and always tears both down.
async function main(body) {
  const cleanups = [];
  try {
    await body((fn) => cleanups.push(fn));
  } catch (e) {
    check('the test ran to its end', false, e.stack || String(e));
  } finally {
    for (const fn of cleanups.reverse()) {
      try { await fn(); } catch (e) { console.log(`cleanup: ${e}`); }
    }
  }
  finish();
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the site -------------------------------------------------------------------------------------

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};
// Serves `dir` on a free port of 127.0.0.1 (or on `port`: a site served again at the same address),
// never cached. `missing` names files answered with 404 as if they were not there; `replace` maps a
// file name to other bytes served in its place.
function serve(dir, { missing = [], replace = {}, port = 0 } = {}) {
  const root = path.resolve(dir);
  const requested = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    requested.push(name);
    const file = path.join(root, path.normalize(name));
    const headers = { 'Cache-Control': 'no-cache', 'Content-Type': types[path.extname(name)] || 'application/octet-stream' };
    if (replace[name] !== undefined) {
      res.writeHead(200, headers);
      res.end(replace[name]);
    } else if (missing.includes(name) || !file.startsWith(root + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
    } else {
      res.writeHead(200, headers);
      fs.createReadStream(file).pipe(res);
    }
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve({
    port: server.address().port,
    base: `http://127.0.0.1:${server.address().port}/`,
    requested,
    close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
  })));
}

// The files emscripten packed into dorvel.data, as dorvel.js lists them: name -> [start, end).
function packagedfiles(site) {
  const js = fs.readFileSync(path.join(site, 'dorvel.js'), 'utf8');
  const files = {};
  for (const m of js.matchAll(/\{"filename":"([^"]+)","start":(\d+),"end":(\d+)/g)) files[m[1]] = [Number(m[2]), Number(m[3])];
  if (Object.keys(files).length === 0) throw new Error(`no packaged files listed in ${site}/dorvel.js`);
  return files;
}
// Writes the archives the site packs into `dir`: the pictures the page shows come from these.
function extractarchives(site, dir) {
  const files = packagedfiles(site);
  const data = fs.readFileSync(path.join(site, 'dorvel.data'));
  fs.mkdirSync(dir, { recursive: true });
  for (const name of ['/Dorvel.stf', '/Extras.stf']) {
    if (!files[name]) throw new Error(`${name} is not in the site's dorvel.data`);
    fs.writeFileSync(path.join(dir, name.slice(1)), data.subarray(...files[name]));
  }
  return dir;
}

function tempdir(what) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `dorvel-web-${what}-`));
}

// ---- the browser ----------------------------------------------------------------------------------

// Chromium as docs/web-build.md describes; `autoplay` is the policy for audio without a gesture.
async function launch({ autoplay = 'no-user-gesture-required', args = [] } = {}) {
  const profile = tempdir('chromium');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    protocolTimeout: 600000,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--autoplay-policy=${autoplay}`, ...args],
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A new tab at `width` x `height` that collects console errors, page errors and failed requests;
// `phone` makes it a touch-only phone's (touch events, mobile viewport, `scale` device pixels a CSS
// pixel).
async function newpage(browser, { width = 960, height = 720, phone = false, scale = 1 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: phone, hasTouch: phone, isLandscape: phone && width > height });
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`); });
  return { page, problems };
}

// Runs `fn(...args)` in the page and returns its value, as page.evaluate does but without the user
// activation puppeteer's evaluate grants the page (it would unlock audio and full screen as if the
// player had clicked).
const sessions = new WeakMap();
async function peek(page, fn, ...args) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  const r = await sessions.get(page).send('Runtime.evaluate', {
    expression: `(${fn})(...${JSON.stringify(args)})`, awaitPromise: true, returnByValue: true, userGesture: false,
  });
  if (r.exceptionDetails) throw new Error(`in the page: ${r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text}`);
  return r.result.value;
}

// window.dorvel without the Blob of the last download.
const dorvel = (page) => peek(page, () => window.dorvel && { ...window.dorvel, lastdownload: undefined });

// Waits for `fn(...args)` in the page to be true, for up to `seconds`; false when it never was.
async function waitfor(page, seconds, fn, ...args) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    // Between two documents (a reload) there is nothing to ask: asked again.
    if (await peek(page, fn, ...args).catch(() => false)) return true;
    if (Date.now() > until) return false;
    await sleep(100);
  }
}

// Waits for window.dorvel.state to be one of `states`; returns window.dorvel (or throws with it).
async function waitstate(page, states, seconds) {
  if (!await waitfor(page, seconds, (s) => !!window.dorvel && s.includes(window.dorvel.state), states)) {
    throw new Error(`the page did not reach ${states.join('/')} within ${seconds} s: ${JSON.stringify(await dorvel(page))}`);
  }
  return dorvel(page);
}

// The text a player sees on the page outside the canvas: hidden elements give none.
const visibletext = (page) => peek(page, () => document.body.innerText);

// ---- pictures -------------------------------------------------------------------------------------

// Decodes an 8-bit, non-interlaced RGB or RGBA PNG (what chromium's screenshots are) to RGB.
function decodepng(buf) {
  buf = Buffer.from(buf);
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let w = 0, h = 0, depth = 0, type = 0, interlace = 0;
  const idat = [];
  for (let at = 8; at < buf.length;) {
    const len = buf.readUInt32BE(at);
    const kind = buf.toString('latin1', at + 4, at + 8);
    const body = buf.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      w = body.readUInt32BE(0); h = body.readUInt32BE(4); depth = body[8]; type = body[9]; interlace = body[12];
    } else if (kind === 'IDAT') {
      idat.push(body);
    } else if (kind === 'IEND') {
      break;
    }
    at += 12 + len;
  }
  if (depth !== 8 || (type !== 2 && type !== 6) || interlace !== 0) {
    throw new Error(`PNG depth ${depth}, colour type ${type}, interlace ${interlace}: not decoded here`);
  }
  const bpp = type === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = w * bpp;
  const cur = Buffer.alloc(stride);
  let prev = Buffer.alloc(stride);
  const rgb = Buffer.alloc(w * h * 3);
  for (let y = 0; y < h; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? cur[i - bpp] : 0;
      const b = prev[i];
      const c = i >= bpp ? prev[i - bpp] : 0;
      let p;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = b; break;
        case 3: p = (a + b) >> 1; break;
        case 4: {
          const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(`PNG filter ${filter}`);
      }
      cur[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < w; x++) cur.copy(rgb, (y * w + x) * 3, x * bpp, x * bpp + 3);
    prev = Buffer.from(cur);
  }
  return { width: w, height: h, rgb };
}

function readppm(file) {
  const buf = fs.readFileSync(file);
  const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(buf.toString('latin1', 0, 64));
  if (!m) throw new Error(`${file} is not a binary PPM of depth 255`);
  return { width: Number(m[1]), height: Number(m[2]), rgb: buf.subarray(m[0].length) };
}
function writeppm(file, img) {
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${img.width} ${img.height}\n255\n`), img.rgb]));
}

// The frames the native game shows, rendered by the native build's harness
// (shell_xvfb_reference) from the archives the site packs: name -> PPM image.
function references(site, native) {
  const work = tempdir('ref');
  try {
    const archives = extractarchives(site, path.join(work, 'game'));
    execFileSync(path.join(native, 'shell_xvfb_reference'), [archives, path.join(work, 'ref')], {
      env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', DISPLAY: '' },
      stdio: ['ignore', 'inherit', 'inherit'],
    });
    const refs = {};
    for (const f of fs.readdirSync(path.join(work, 'ref'))) {
      if (f.endsWith('.ppm')) refs[f.slice(0, -4)] = readppm(path.join(work, 'ref', f));
    }
    return refs;
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// The canvas as the page shows it: its box on the page, a screenshot of that box, decoded, and the
// boxes of the page's own elements laid over it (the full-screen button), relative to the canvas.
async function shootcanvas(page) {
  const { box, covered } = await peek(page, () => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    const over = [];
    for (const e of document.querySelectorAll('body *')) {
      if (e === c || e.contains(c) || e.getClientRects().length === 0) continue;
      const o = e.getBoundingClientRect();
      if (o.right > r.left && o.left < r.right && o.bottom > r.top && o.top < r.bottom && o.width > 0 && o.height > 0) {
        over.push([o.left - r.left - 1, o.top - r.top - 1, o.right - r.left + 1, o.bottom - r.top + 1]);
      }
    }
    return { box: { x: r.x, y: r.y, width: r.width, height: r.height }, covered: over };
  });
  const png = await page.screenshot({ clip: box, type: 'png', captureBeyondViewport: false });
  return { box, covered, png, image: decodepng(png) };
}

const framew = 640, frameh = 480;
// Frame points sampled: a grid 8 frame pixels apart, 12 away from the edges (where scaling
// meets the page's black).
function grid(step = 8, margin = 12) {
  const points = [];
  for (let y = margin; y < frameh - margin; y += step) for (let x = margin; x < framew - margin; x += step) points.push([x, y]);
  return points;
}
const samplegrid = grid();

// How well a screenshot of the canvas shows `ref`: the share of sampled frame points whose screen pixel
// lies, channel by channel, within the range of the reference pixel and its eight neighbours widened
// by `tolerance` (scaling blends neighbours, never anything outside them). `mask` lists frame
// rectangles [x0, y0, x1, y1] left out (where a pointer is drawn); so are points under the page's own
// elements.
function match(shot, ref, { tolerance = 24, mask = [] } = {}) {
  const { image, box, covered } = shot;
  let counted = 0, equal = 0;
  const misses = [];
  for (const [x, y] of samplegrid) {
    if (mask.some(([x0, y0, x1, y1]) => x >= x0 && x <= x1 && y >= y0 && y <= y1)) continue;
    const sx = Math.min(image.width - 1, Math.floor((x + 0.5) * image.width / framew));
    const sy = Math.min(image.height - 1, Math.floor((y + 0.5) * image.height / frameh));
    const bx = (x + 0.5) * box.width / framew, by = (y + 0.5) * box.height / frameh;
    if (covered.some(([x0, y0, x1, y1]) => bx >= x0 && bx <= x1 && by >= y0 && by <= y1)) continue;
    const s = (sy * image.width + sx) * 3;
    let ok = true;
    for (let ch = 0; ch < 3 && ok; ch++) {
      let lo = 255, hi = 0;
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const v = ref.rgb[((y + dy) * framew + x + dx) * 3 + ch];
          lo = Math.min(lo, v); hi = Math.max(hi, v);
        }
      }
      const v = image.rgb[s + ch];
      ok = v >= lo - tolerance && v <= hi + tolerance;
    }
    counted += 1;
    if (ok) equal += 1;
    else if (misses.length < 5) misses.push(`(${x},${y}) shows ${Array.from(image.rgb.subarray(s, s + 3))}`);
  }
  // A canvas mostly hidden under the page's elements does not show the picture, whatever is seen.
  if (counted < 0.9 * samplegrid.length) misses.unshift(`only ${counted} of ${samplegrid.length} points uncovered`);
  return { share: counted >= 0.9 * samplegrid.length ? equal / counted : 0, counted, equal, misses };
}

// The reference among `names` that a screenshot shows best: {name, share, ...}.
function best(shot, refs, names, opts) {
  let top = null;
  for (const name of names) {
    const m = { name, ...match(shot, refs[name], opts) };
    if (!top || m.share > top.share) top = m;
  }
  return top;
}

// Takes screenshots until one shows one of `names` on at least `fraction` of the samples, for up to
// `seconds`; returns {shot, m} of the first that does, or throws with the closest seen (saved to
// $DORVEL_KEEP, a folder, when set).
async function waitscreen(page, refs, names, seconds, { fraction = 0.99, ...opts } = {}) {
  const until = Date.now() + seconds * 1000;
  let closest = null;
  for (;;) {
    const shot = await shootcanvas(page);
    const m = best(shot, refs, names, opts);
    if (m.share >= fraction) return { shot, m };
    if (!closest || m.share > closest.m.share) closest = { shot, m };
    if (Date.now() > until) break;
    await sleep(100);
  }
  if (process.env.DORVEL_KEEP && closest) {
    const file = path.join(process.env.DORVEL_KEEP, `closest-${names.join('-')}.png`);
    fs.writeFileSync(file, closest.shot.png);
  }
  const m = closest && closest.m;
  throw new Error(`the canvas did not show ${names.join(' or ')} within ${seconds} s; closest ${m && m.name} on ` +
    `${m && (100 * m.share).toFixed(1)} % of the samples (${m && m.misses.join(', ')})`);
}

// The page position of frame pixel (x, y) within the canvas's box.
function onpage(box, x, y) {
  return [box.x + (x + 0.5) * box.width / framew, box.y + (y + 0.5) * box.height / frameh];
}
// A press held long enough for a frame of a busy machine to see it down.
async function clickframe(page, box, x, y) {
  const [px, py] = onpage(box, x, y);
  await page.mouse.move(px, py);
  await sleep(100);
  await page.mouse.down();
  await sleep(300);
  await page.mouse.up();
}
async function press(page, key) {
  await page.keyboard.down(key);
  await sleep(300);
  await page.keyboard.up(key);
}
// What most tests start with: the reference frames, the site served, a browser and a page in it (all
// closed by `defer`), the page not yet loaded.
async function openpage(site, native, defer) {
  const refs = references(site, native);
  const server = await serve(site);
  defer(server.close);
  const { browser, close } = await launch();
  defer(close);
  const { page, problems } = await newpage(browser);
  return { refs, server, page, problems };
}
// Where the game draws its pointer around frame point (x, y): left out of comparisons.
const pointer = (x, y) => [x - 6, y - 6, x + 30, y + 40];

module.exports = {
  check, finish, main, sleep, serve, packagedfiles, extractarchives, tempdir, launch, newpage, peek, dorvel, waitfor, waitstate,
  visibletext, decodepng, readppm, writeppm, references, shootcanvas, match, best, waitscreen, onpage, clickframe,
  press, pointer, failures, openpage,
};
