// The WebAssembly build in a real browser: headless Chromium with SwiftShader's WebGL2 opens
// the page served on 127.0.0.1 and plays it through the same automation scripts as the
// desktop build (index.html?script=...), with touches and reloads from the outside.
//
// Run by `scripts/web --test`, which builds the site, installs playwright-core and sets:
//   RAMPRIDER_WEB_SITE    the built site (index.html, ramprider.js/.wasm/.data, scripts/)
//   RAMPRIDER_WEB_NODE    the folder whose node_modules holds playwright-core
//   CHROMIUM              the browser (default: chromium on PATH)
// and keeps its screenshots of the 3D view in RAMPRIDER_WEB_SHOTS (default build/web/shots)
// for a person to look at.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = process.env.RAMPRIDER_WEB_SITE || path.join(root, 'build/web/site');
const require = createRequire(path.join(process.env.RAMPRIDER_WEB_NODE || here, 'node_modules/'));
const { chromium } = require('playwright-core');

const shots = process.env.RAMPRIDER_WEB_SHOTS || path.join(root, 'build/web/shots');
const mainMenu = JSON.parse(fs.readFileSync(path.join(root, 'scenes/Main Menu.json'), 'utf8'));

// ---- the page's server and the browser ----------------------------------------------------

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.rps': 'text/plain' };

// Every path the server was asked for, to tell whether the page fetched a refused script.
const requested = [];
const rideTemplate = fs.readFileSync(path.join(here, 'scripts/ride_level.rps'), 'utf8');

function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requested.push(name);
    // scripts/ride-LevelN.rps: the built-in rider on level N (web/tests/scripts/ride_level.rps).
    const ride = /^\/scripts\/ride-(Level[0-9]+)\.rps$/.exec(name);
    if (ride) {
      res.writeHead(200, { 'Content-Type': 'text/plain' }).end(rideTemplate.replaceAll('@LEVEL@', ride[1]));
      return;
    }
    const file = path.join(site, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  // The first free port of 8702..8709 (8700 and 8701 are for scripts/web --serve).
  return new Promise((resolve, reject) => {
    let port = 8709;
    const tryNext = () => {
      server.once('error', (e) => {
        if (e.code === 'EADDRINUSE' && port > 8702) { port -= 1; tryNext(); } else reject(e);
      });
      server.listen(port, '127.0.0.1', () => resolve({ server, base: `http://127.0.0.1:${port}/` }));
    };
    tryNext();
  });
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

let server, base, browser;

before(async () => {
  ({ server, base } = await serve());
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A fresh browser profile (a fresh install of the game), landscape, touch optional.
async function freshContext(options = {}) {
  return browser.newContext({ viewport: { width: 1280, height: 720 }, ...options });
}

// Opens the page on a script and waits for its exit status on the canvas. A script that
// prints "READY = ..." hands over to `onReady(page)` while it goes on (a tap, a screenshot);
// its result is awaited with the run's.
async function play(page, script, { timeout = 60_000, query = '', onReady } = {}) {
  return open(page, `script=scripts/${script}${query}`, { timeout, onReady, name: script });
}

// The same for any address after index.html?.
async function open(page, address, { timeout = 60_000, onReady, name = address } = {}) {
  const lines = [];
  let ready = null;
  const listener = (m) => {
    const text = m.text();
    lines.push(text);
    if (onReady && !ready && text.startsWith('READY =')) ready = onReady(page);
  };
  page.on('console', listener);
  try {
    await page.goto(`${base}index.html?${address}`);
    await page.waitForFunction(() => document.getElementById('canvas').dataset.status !== undefined,
      null, { timeout, polling: 250 });
    const status = await page.evaluate(() => document.getElementById('canvas').dataset.status);
    if (onReady) assert.ok(ready, `${name} never said READY`);
    return { status, lines, ready: await ready };
  } finally {
    page.off('console', listener);
  }
}

function explain(run) {
  return run.lines.filter((l) => !/^(Handle|Adapter|didCache|\*)/.test(l)).slice(-15).join('\n');
}

// Where the layout puts a widget of the main menu: its centre in CSS pixels of the page, and
// its colour. The canvas scales its reference units by the screen's height over 720.
function widget(pathName, width, height) {
  let objs = mainMenu.objects, o;
  for (const name of pathName.split('/')) {
    o = objs.find((x) => x.name === name);
    objs = o.children || [];
  }
  const rt = o.components.find((c) => c.type === 'RectTransform');
  const image = o.components.find((c) => c.type === 'Image');
  const scale = height / 720;
  return {
    x: rt.anchorMin[0] * width + ((rt.offsetMin[0] + rt.offsetMax[0]) / 2) * scale,
    y: rt.anchorMin[1] * height + ((rt.offsetMin[1] + rt.offsetMax[1]) / 2) * scale,
    rgb: image.color.slice(0, 3).map((c) => Math.round(c * 255)),
  };
}

// The colour of the canvas at a page point, read from a screenshot of the page.
async function colourAt(page, x, y) {
  return page.evaluate(async ({ png, x, y }) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height).getContext('2d');
    c.drawImage(img, 0, 0);
    return Array.from(c.getImageData(Math.round(x), Math.round(y), 1, 1).data.slice(0, 3));
  }, { png: (await page.screenshot()).toString('base64'), x, y });
}

const near = (a, b, tol = 40) => a.every((v, i) => Math.abs(v - b[i]) <= tol);

// What the middle of a screenshot holds (the middle third each way, where the 3D view is and
// few widgets are): how much of it is lit rather than black, how many colours it has, and the
// screenshot's pixels there, to compare two screenshots.
async function middle(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height).getContext('2d');
    c.drawImage(img, 0, 0);
    const x0 = Math.floor(img.width / 3), y0 = Math.floor(img.height / 3);
    const d = c.getImageData(x0, y0, Math.floor(img.width / 3), Math.floor(img.height / 3)).data;
    let lit = 0, n = 0;
    const colours = new Set(), samples = [];
    for (let i = 0; i < d.length; i += 4 * 37) {
      n += 1;
      if (Math.max(d[i], d[i + 1], d[i + 2]) > 40) lit += 1;
      colours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4));
      samples.push(d[i] + d[i + 1] + d[i + 2]);
    }
    return { lit: lit / n, colours: colours.size, samples };
  }, png.toString('base64'));
}

// The share of two middles' samples that differ: something moved between them.
function moved(a, b) {
  let changed = 0;
  a.samples.forEach((v, i) => { if (Math.abs(v - b.samples[i]) > 24) changed += 1; });
  return changed / a.samples.length;
}

// What the browser says of WebGL calls that went wrong (Chromium's console, per context).
const glError = (line) => /\[\.WebGL-|GL_INVALID|WebGL: |CONTEXT_LOST/.test(line);

// Two screenshots of the page half a second apart, kept as NAME-1.png and NAME-2.png.
async function twoShots(page, name) {
  fs.mkdirSync(shots, { recursive: true });
  const first = await page.screenshot({ path: path.join(shots, `${name}-1.png`) });
  await page.waitForTimeout(500);
  const second = await page.screenshot({ path: path.join(shots, `${name}-2.png`) });
  return { first: await middle(page, first), second: await middle(page, second) };
}

// Frames the page drew over `ms` of the browser's time, a second's worth.
async function frameRate(page, ms = 3000) {
  const start = await page.evaluate(() => [Module.rampriderFrames(), performance.now()]);
  await page.waitForTimeout(ms);
  const end = await page.evaluate(() => [Module.rampriderFrames(), performance.now()]);
  return ((end[0] - start[0]) * 1000) / (end[1] - start[1]);
}

// ---- the tests ------------------------------------------------------------------------------

// The whole suite's limit: the rides in SwiftShader take several times longer on two cores.
describe('browser build', { timeout: 3_000_000 }, () => {
  test('reaches the main menu with its buttons where the layout puts them', async () => {
    const context = await freshContext();
    const page = await context.newPage();
    const run = await play(page, 'main_menu.rps', {
      onReady: async () => {
        const shot = await page.screenshot({ path: process.env.RAMPRIDER_WEB_SHOT || undefined });
        const colours = [];
        for (const name of ['Canvas/MainMenu/Play', 'Canvas/MainMenu/Rate', 'Canvas/MainMenu/MoreGames']) {
          const w = widget(name, 1280, 720);
          // Below the label, on the button's face.
          colours.push({ name, w, got: await colourAt(page, w.x, w.y + 25) });
        }
        return { bytes: shot.length, colours };
      },
    });
    assert.equal(run.status, '0', explain(run));
    assert.ok(run.ready.bytes > 20_000, `the screenshot is nearly blank (${run.ready.bytes} bytes)`);
    for (const { name, w, got } of run.ready.colours)
      assert.ok(near(got, w.rgb), `${name} at ${w.x},${w.y}: colour ${got}, expected about ${w.rgb}`);
    await context.close();
  });

  test('fills a phone-sized landscape screen at its pixel ratio, and a tap on PLAY opens the showroom', async () => {
    // A phone held sideways: 844 × 390 points at three pixels a point, touch only.
    const context = await freshContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3,
      hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const button = widget('Canvas/MainMenu/Play', 844, 390);
    const run = await play(page, 'tap_play.rps', {
      onReady: async () => {
        const size = await page.evaluate(() => {
          const c = document.getElementById('canvas');
          return [c.width, c.height, c.clientWidth, c.clientHeight];
        });
        await page.touchscreen.tap(button.x, button.y);
        return size;
      },
    });
    assert.equal(run.status, '0', explain(run));
    assert.deepEqual(run.ready, [844 * 3, 390 * 3, 844, 390]);
    await context.close();
  });

  test('holds throttle and steering with two fingers at once', async () => {
    const context = await freshContext({ hasTouch: true });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    // The level's Throttle and Left buttons, from the level's own layout.
    const level = JSON.parse(fs.readFileSync(path.join(root, 'scenes/Level1.json'), 'utf8'));
    const controls = level.objects.find((o) => o.name === 'Canvas').children.find((o) => o.name === 'Controls');
    const at = (name) => {
      const rt = controls.children.find((o) => o.name === name).components.find((c) => c.type === 'RectTransform');
      return { x: rt.anchorMin[0] * 1280, y: rt.anchorMin[1] * 720 };
    };
    const fingers = [{ ...at('Throttle'), id: 1 }, { ...at('Left'), id: 2 }];
    const run = await play(page, 'touch_drive.rps', {
      query: '&scene=Level1',
      onReady: () => cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers }),
    });
    assert.equal(run.status, '0', explain(run));
    const speed = Number((run.lines.find((l) => l.startsWith('BikeController.speed =')) || '').split('=')[1]);
    assert.ok(speed > 5, `the bike did not ride on the held throttle (speed ${speed})`);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await context.close();
  });

  test('the back gesture is the back key, and sound starts on the first touch', async () => {
    const context = await freshContext({ hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const run = await play(page, 'back_gesture.rps', {
      onReady: async () => {
        const audio = () => page.evaluate(() => Module.rampriderAudio.map((c) => c.state));
        // Headless Chromium may let sound start by itself; a phone's browser holds it back
        // until the first touch, as this does.
        await page.evaluate(() => Promise.all(Module.rampriderAudio.map((c) => c.suspend())));
        const before = await audio();
        // Below the menu's buttons, where a touch does nothing but count as the first one.
        await page.touchscreen.tap(640, 710);
        await page.waitForTimeout(300);
        const after = await audio();
        await page.goBack();
        return { before, after };
      },
    });
    assert.equal(run.status, '0', explain(run));
    assert.deepEqual(run.ready.before, ['suspended']);
    assert.deepEqual(run.ready.after, ['running'], 'the first touch did not start the sound');
    await context.close();
  });

  test('a tab in the background is paused and silent, and plays on when it comes back', async () => {
    const context = await freshContext({ hasTouch: true });
    const page = await context.newPage();
    const run = await play(page, 'background_tab.rps', {
      query: '&scene=Level1',
      onReady: async () => {
        const state = () => page.evaluate(() => ({
          frames: Module.rampriderFrames(), hidden: document.hidden,
          audio: Module.rampriderAudio.map((c) => c.state) }));
        await page.touchscreen.tap(640, 200);  // the player's first touch: sound on
        await page.waitForTimeout(300);
        const shown = await state();
        // Headless Chromium keeps every tab visible, so the page is told what a phone's
        // browser tells it when the player switches apps: the page is hidden, then shown.
        const setHidden = (hidden) => page.evaluate((h) => {
          Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
          Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
          document.dispatchEvent(new Event('visibilitychange'));
        }, hidden);
        await setHidden(true);
        await page.waitForTimeout(300);
        const hiddenAt = await state();
        await page.waitForTimeout(2000);
        const hiddenLater = await state();
        await setHidden(false);
        await page.waitForTimeout(1000);
        const back = await state();
        return { shown, hiddenAt, hiddenLater, back };
      },
    });
    assert.equal(run.status, '0', explain(run));
    const { shown, hiddenAt, hiddenLater, back } = run.ready;
    assert.deepEqual(shown.audio, ['running']);
    assert.equal(hiddenAt.hidden, true);
    assert.deepEqual(hiddenAt.audio, ['suspended']);
    assert.equal(hiddenLater.frames, hiddenAt.frames, 'frames ran in the background');
    assert.equal(back.hidden, false);
    assert.ok(back.frames > hiddenLater.frames + 3, 'no frames after coming back');
    assert.deepEqual(back.audio, ['running']);
    await context.close();
  });

  test('plays the fresh install to a completed Level1 and keeps the progress across a reload', async () => {
    // Small and in fixed frames: SwiftShader draws a large page at a dozen frames a second,
    // and the rider is as sure as on the desktop only when its frames are as even.
    const context = await freshContext({ viewport: { width: 640, height: 360 } });
    const page = await context.newPage();
    const ride = await play(page, 'fresh_install_level1.rps', { timeout: 400_000, query: '&frame-time=0.0333333' });
    assert.equal(ride.status, '0', explain(ride));
    // A reload is the player coming back: the store comes back from IndexedDB.
    const again = await play(page, 'saved_progress.rps');
    assert.equal(again.status, '0', explain(again));
    await context.close();
  });

  test('a second tab plays but leaves the first tab\'s store alone, and refused storage says so', async () => {
    const context = await freshContext();
    // One after the other: a tab in the background does not play. The first tab keeps the
    // store for as long as it is open, its game running or not.
    const first = await context.newPage();
    const one = await play(first, 'main_menu.rps');
    assert.equal(one.status, '0', explain(one));
    const second = await context.newPage();
    const two = await play(second, 'main_menu.rps');
    assert.equal(two.status, '0', explain(two));
    assert.match(await second.textContent('#notice'), /another tab/);
    assert.ok(await first.evaluate(() => document.getElementById('notice').style.display !== 'block'));
    await context.close();

    const refused = await freshContext();
    await refused.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } });
    });
    const page = await refused.newPage();
    const run = await play(page, 'main_menu.rps');
    assert.equal(run.status, '0', explain(run));
    assert.match(await page.textContent('#notice'), /keeps no saved progress/);
    await refused.close();
  });
  // The menus' bike on its turntable and the levels ridden by the built-in rider: the middle
  // of the screen holds the lit, many-coloured 3D view, it moves, and the browser reports no
  // WebGL call gone wrong on the way.
  const views = [
    // The Auto preset's: no anti-aliasing.
    { name: 'main-menu', script: 'main_menu.rps', logged: 'Renderer: anti-aliasing: off' },
    { name: 'showroom', script: 'showroom.rps' },
    // Multisampled, as the High preset does on a phone's GPU: the samples must reach the
    // page's screen, which has another format.
    { name: 'level1', script: 'ride-Level1.rps', query: '&scene=Level1', settings: 'antialiasing = msaa\n',
      logged: 'Renderer: anti-aliasing: 4x multisampling, resolved through a single-sample target' },
    { name: 'level7', script: 'ride-Level7.rps', query: '&scene=Level7' },
    { name: 'level15', script: 'ride-Level15.rps', query: '&scene=Level15' },
  ];
  for (const v of views) {
    test(`draws the 3D view of ${v.name} in motion`, async () => {
      const context = await freshContext();
      if (v.settings) await context.addInitScript((text) => { window.rampriderTestSettings = text; }, v.settings);
      const page = await context.newPage();
      const run = await play(page, v.script, { timeout: 300_000, query: v.query || '',
        onReady: () => twoShots(page, v.name) });
      assert.equal(run.status, '0', explain(run));
      const { first, second } = run.ready;
      const where = `(screenshots ${path.join(shots, v.name)}-1.png, -2.png)`;
      assert.ok(first.lit > 0.5, `the middle of the screen is dark: ${Math.round(first.lit * 100)}% lit ${where}`);
      assert.ok(first.colours >= 12, `the middle of the screen has ${first.colours} colours ${where}`);
      assert.ok(moved(first, second) > 0.02, `nothing moved in the middle of the screen ${where}`);
      assert.deepEqual(run.lines.filter(glError), []);
      const chosen = run.lines.filter((l) => l.startsWith('Renderer: anti-aliasing: '));
      assert.equal(chosen.length, 1, `the anti-aliasing chosen, logged once: ${chosen}`);
      if (v.logged) assert.equal(chosen[0], v.logged);
      await context.close();
    });
  }

  test('rides Level1 on a phone-sized page and says its frame rate', async (t) => {
    const context = await freshContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3,
      hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const run = await play(page, 'ride-Level1.rps', { timeout: 300_000, query: '&scene=Level1',
      onReady: async () => {
        const fps = await frameRate(page);
        fs.mkdirSync(shots, { recursive: true });
        const shot = await page.screenshot({ path: path.join(shots, 'phone-level1.png') });
        return { fps, view: await middle(page, shot) };
      } });
    assert.equal(run.status, '0', explain(run));
    const { fps, view } = run.ready;
    // The render scale the page settled on, and why, as the game logged it.
    const scale = run.lines.filter((l) => /render scale/.test(l)).slice(-3);
    t.diagnostic(`Level1 at 844 x 390 points, 3 pixels a point: ${fps.toFixed(1)} frames a second`);
    for (const l of scale) t.diagnostic(l);
    console.log(`phone-sized page (2532 x 1170 pixels) riding Level1: ${fps.toFixed(1)} fps`);
    assert.ok(fps > 0, 'no frames drawn');
    assert.ok(view.lit > 0.5, `the middle of the screen is dark: ${Math.round(view.lit * 100)}% lit`);
    assert.deepEqual(run.lines.filter(glError), []);
    await context.close();
  });

  // The address takes scene, seed, frame-time and script (a path on this site) and nothing
  // else: a link must not choose the store's file or the log, nor play a script from
  // elsewhere. A refused script is a bad command line (status 2), never fetched.
  test('refuses what the address must not say, and says so on the page', async () => {
    const context = await freshContext();
    const page = await context.newPage();
    const cases = [
      { address: 'script=scripts/main_menu.rps&prefs=/tmp/other.sqlite3', status: '0', refused: 'prefs' },
      { address: 'script=scripts/main_menu.rps&log=/tmp/x&settings=/tmp/s.ini', status: '0', refused: 'log' },
      { address: 'script=scripts/main_menu.rps&seed=oops', status: '0', refused: 'seed' },
      { address: 'script=scripts/main_menu.rps&script=scripts/tap_play.rps', status: '0', refused: 'script=scripts/tap_play' },
      { address: 'script=' + encodeURIComponent('data:,expect-scene Nowhere'), status: '2' },
      { address: 'script=' + encodeURIComponent(`${base}scripts/main_menu.rps`), status: '2' },
      { address: 'script=' + encodeURIComponent(`//${new URL(base).host}/scripts/main_menu.rps`), status: '2' },
      { address: 'script=/scripts/main_menu.rps', status: '2' },
      { address: 'script=../site/scripts/main_menu.rps', status: '2' },
      { address: 'script=scripts/../scripts/main_menu.rps', status: '2' },
      { address: 'script=scripts%2F..%2Fscripts%2Fmain_menu.rps', status: '2' },
      { address: 'script=' + encodeURIComponent('scripts\\main_menu.rps'), status: '2' },
      { address: 'script=scripts/%252e%252e/main_menu.rps', status: '2' },
    ];
    for (const c of cases) {
      const before = requested.length;
      const run = await open(page, c.address);
      const notice = await page.textContent('#notice');
      assert.equal(run.status, c.status, `${c.address}: ${explain(run)}`);
      assert.match(notice, /Not read from the address/, c.address);
      if (c.refused) assert.ok(notice.includes(c.refused), `${c.address}: the notice says ${notice}`);
      if (c.status === '2')
        assert.deepEqual(requested.slice(before).filter((r) => r.endsWith('.rps')), [], `${c.address} was fetched`);
    }
    await context.close();
  });

  test('a script from the address of a player\'s page plays against a store of its own', async () => {
    const context = await freshContext();
    const page = await context.newPage();
    const mark = await play(page, 'store_mark.rps');
    assert.equal(mark.status, '0', explain(mark));
    // The page as `scripts/web` builds it for players: without the tests' mark.
    const isPage = (url) => url.pathname === '/index.html';
    await page.route(isPage, async (route) => {
      const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8').replace(', rampriderTestBuild: true', '');
      await route.fulfill({ contentType: 'text/html', body: html });
    });
    const own = await play(page, 'store_own.rps');
    assert.ok(own.lines.some((l) => /store of its own/.test(l)), explain(own));
    assert.equal(own.status, '0', explain(own));
    await page.unroute(isPage);
    const check = await play(page, 'store_check.rps');
    assert.equal(check.status, '0', explain(check));
    await context.close();
  });
});
