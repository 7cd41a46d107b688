// Figures of the browser build for bench/README.md: the download (raw and gzip), the time to
// the first frame and to "Main Menu", and frames per second of Level 15 ridden by the built-in
// rider, in headless Chromium with SwiftShader at 1280 × 720. Median of three fresh profiles.
// Run by `scripts/web --bench` (same settings as browser_test.mjs).
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const site = process.env.RAMPRIDER_WEB_SITE;
const require = createRequire(path.join(process.env.RAMPRIDER_WEB_NODE, 'node_modules/'));
const { chromium } = require('playwright-core');
const runs = 3;

const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
let total = 0, totalGz = 0;
for (const f of ['ramprider.wasm', 'ramprider.data', 'ramprider.js', 'index.html']) {
  const bytes = fs.readFileSync(path.join(site, f));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  totalGz += gz;
  console.log(`${f}: ${kb(bytes.length)}, gzip ${kb(gz)}`);
}
console.log(`download: ${kb(total)}, gzip ${kb(totalGz)}`);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(8708, '127.0.0.1', resolve));

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
  headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});

// Milliseconds from the page's start to each marker line the script prints.
async function timeLines(query, markers, viewport = { width: 1280, height: 720 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const at = {};
  page.on('console', async (m) => {
    const text = m.text();
    const first = /first frame drawn (\d+) ms/.exec(text);
    if (first) at.firstFrame = Number(first[1]);
    for (const k of markers) if (text.startsWith(k + ' =')) at[k] = Date.now();
  });
  await page.goto(`http://127.0.0.1:8708/index.html?${query}`);
  const opened = Date.now() - (await page.evaluate(() => performance.now()));
  await page.waitForFunction(() => document.getElementById('canvas').dataset.status !== undefined,
    null, { timeout: 300_000, polling: 100 });
  for (const k of markers) at[k] -= opened;
  await context.close();
  return at;
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const startup = [], fps = [], smallFps = [];
const ride = async (viewport) => {
  const r = await timeLines('scene=Level15&script=scripts/bench_level15.rps', ['START', 'END'], viewport);
  return 300 / ((r.END - r.START) / 1000);
};
for (let i = 0; i < runs; i++) {
  startup.push(await timeLines('script=scripts/bench_startup.rps', ['MENU']));
  fps.push(await ride());
  // A quarter of the pixels: how much of a frame is SwiftShader drawing them.
  smallFps.push(await ride({ width: 640, height: 360 }));
}
console.log(`first frame: ${median(startup.map((s) => s.firstFrame))} ms (${startup.map((s) => s.firstFrame).join(', ')})`);
const ms = (xs) => xs.map((x) => Math.round(x));
console.log(`"Main Menu": ${Math.round(median(startup.map((s) => s.MENU)))} ms (${ms(startup.map((s) => s.MENU)).join(', ')})`);
console.log(`Level 15 ridden: ${median(fps).toFixed(1)} fps (${fps.map((f) => f.toFixed(1)).join(', ')})`);
console.log(`Level 15 ridden at 640 × 360: ${median(smallFps).toFixed(1)} fps (${smallFps.map((f) => f.toFixed(1)).join(', ')})`);
await browser.close();
server.close();
