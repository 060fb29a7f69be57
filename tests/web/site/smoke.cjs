// The web build's smoke test: serves the site with scripts/webserve.py (as ./run.sh --web does), opens
// the page in Debian's headless chromium, waits for the game to run and for the canvas to show a
// picture, and checks that nothing failed on the way (no console error, no missing file). The page
// runs under its own Content-Security-Policy with no violation of it, and loads its scripts, style
// sheet and the game's files under content-hashed names.
// Usage: node smoke.cjs SITE-DIR [SCREENSHOT.png]
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const puppeteer = require('puppeteer-core');

const [site, shotfile] = process.argv.slice(2);
if (!site) {
  console.error('usage: node smoke.cjs SITE-DIR [SCREENSHOT.png]');
  process.exit(2);
}

const failures = [];
function check(what, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok ? '' : `: ${detail}`}`);
  if (!ok) failures.push(what);
}

// Starts the server on a free port; resolves to it and its base address.
function serve() {
  // --stdin: the server ends when this process does, however it ends.
  const server = spawn('python3', [path.join(__dirname, '../../../scripts/webserve.py'), '--quiet', '--stdin', '--port', '0',
    path.resolve(site)], { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`webserve.py exited with ${code}`)));
    readline.createInterface({ input: server.stdout }).once('line', (line) => {
      const m = / at (http:\/\/127\.0\.0\.1:\d+\/)$/.exec(line);
      if (m) resolve({ server, base: m[1] });
      else reject(new Error(`webserve.py said: ${line}`));
    });
  });
}

// The canvas as the page shows it: a screenshot of its box, decoded in the page, with the share of
// pixels that are not black and the number of distinct colours among them.
async function canvaspicture(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  const png = await page.screenshot({ encoding: 'base64', clip: box });
  const seen = await page.evaluate(async (data) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const px = ctx.getImageData(0, 0, img.width, img.height).data;
    let lit = 0;
    const colours = new Set();
    for (let i = 0; i < px.length; i += 4) {
      if (px[i] + px[i + 1] + px[i + 2] > 24) lit += 1;
      colours.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    }
    return { lit: lit / (px.length / 4), colours: colours.size };
  }, png);
  return { ...seen, box, png };
}

(async () => {
  const { server, base } = await serve();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dorvel-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    // A game that never gives the page back (a frame loop that does not return) fails the test
    // instead of holding it until ctest's limit.
    protocolTimeout: 45000,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
    const errors = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} for ${r.url()}`); });
    await page.evaluateOnNewDocument(() => {
      window.dorvelcsp = [];
      document.addEventListener('securitypolicyviolation', (e) => window.dorvelcsp.push(`${e.violatedDirective} ${e.blockedURI}`));
    });
    await page.goto(base, { waitUntil: 'load' });

    try {
      await page.waitForFunction("['running', 'ended', 'error'].includes(window.dorvel.state)", { timeout: 90000 });
    } catch (e) {
      check('the game starts within 90 s', false, `${await page.evaluate(() => window.dorvel.state)}; ${errors.join(' | ')}`);
    }
    const state = await page.evaluate(() => window.dorvel);
    check('the game runs', state.state === 'running',
      `state ${state.state}, messages ${JSON.stringify(state.messages)}, stderr ${JSON.stringify(state.stderr)}`);

    if (state.state === 'running') {
      // The intro fades in from black: wait for a picture, not for the first frame.
      let picture = null;
      const until = Date.now() + 30000;
      do {
        await new Promise((r) => setTimeout(r, 500));
        picture = await canvaspicture(page);
      } while ((picture.lit < 0.2 || picture.colours < 16) && Date.now() < until);
      check('the canvas shows a picture', picture.lit >= 0.2 && picture.colours >= 16,
        `${(100 * picture.lit).toFixed(1)} % of it lit, ${picture.colours} colours`);
      check('the canvas is 4:3 and fills the window\'s height',
        Math.abs(picture.box.width / picture.box.height - 4 / 3) < 0.01 && Math.round(picture.box.height) === 600,
        `${picture.box.width} x ${picture.box.height}`);
      if (shotfile) fs.writeFileSync(shotfile, Buffer.from(picture.png, 'base64'));
      const now = await page.evaluate(() => window.dorvel);
      check('the game is still running', now.state === 'running', `${now.state}: ${JSON.stringify(now.messages)}`);
      check('no message on the page', now.messages.length === 0, JSON.stringify(now.messages));

      // The page's own policy, kept: no inline script or handler, nothing it forbids tried.
      const csp = await page.evaluate(() => {
        const meta = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
        const inline = [];
        for (const e of document.querySelectorAll('*')) {
          for (const a of e.attributes) if (/^on/i.test(a.name)) inline.push(`${e.tagName} ${a.name}`);
          if (e.tagName === 'SCRIPT' && !e.src) inline.push('a script without src');
        }
        return { policy: meta ? meta.content : null, inline, violations: window.dorvelcsp.slice() };
      });
      check('the page carries a Content-Security-Policy that allows its own scripts and WebAssembly only',
        csp.policy !== null && /script-src 'self' 'wasm-unsafe-eval'(;|$)/.test(csp.policy) && !/unsafe-inline|unsafe-eval'/.test(csp.policy.replace("'wasm-unsafe-eval'", '')),
        JSON.stringify(csp.policy));
      check('no inline script or handler', csp.inline.length === 0, csp.inline.join(', '));
      check('the game ran with no violation of the policy', csp.violations.length === 0, csp.violations.join(' | '));
      // And the policy is in force: an inline script is refused (which chromium reports as an error).
      const errorsbefore = errors.length;
      const refused = await page.evaluate(async () => {
        const el = document.createElement('script');
        el.textContent = 'window.dorvelinline = true;';
        document.head.appendChild(el);
        await new Promise((r) => setTimeout(r, 300));
        return { ran: window.dorvelinline === true, violations: window.dorvelcsp.length };
      });
      check('an inline script is refused under it', !refused.ran && refused.violations > 0, JSON.stringify(refused));
      errors.splice(errorsbefore).filter((e) => !/violates the following Content Security Policy/.test(e)).forEach((e) => errors.push(e));
      // The page's and the game's files come under names that carry their content's hash.
      const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((r) => new URL(r.name).pathname.slice(1))
        .filter((n) => /^(page|dorvel)\./.test(n)));
      check('page.js, page.css and the game\'s three files load under content-hashed names',
        loaded.length >= 5 && loaded.every((n) => /^(page|dorvel)\.[0-9a-f]{16}\.(js|css|wasm|data)$/.test(n)), loaded.join(', '));
    }
    check('no console errors or missing files', errors.length === 0, errors.join(' | '));
  } catch (e) {
    check('the page', false, e.stack || String(e));
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failures.length ? `${failures.length} checks failed` : 'all checks passed');
  process.exit(failures.length ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
