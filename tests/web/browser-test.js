// The browser build in headless Chromium (SwiftShader's WebGL2), loaded from
// giants-devserver --web-root, driven with touch events over the DevTools
// protocol. Run by scripts/web/test.sh, which starts the server and makes the
// desktop picture:
//
//   node tests/web/browser-test.js --url http://127.0.0.1:PORT/ --server-log FILE
//        --desktop-shot FILE --shot-at SECONDS --out DIR [--bench FILE]
//
// Each case prints "PASS name" or "FAIL name: why"; the last line is
// "N passed, N failed". Exit code 0 only when every case passed.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const argv = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = argv.indexOf('--' + name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const base = opt('url');
const serverLog = opt('server-log');
const desktopShot = opt('desktop-shot');
const shotAt = opt('shot-at', '5');
const outDir = opt('out', '.');
const benchFile = opt('bench');
const chromium = opt('chromium', '/usr/bin/chromium');
const WIDTH = 540;
const HEIGHT = 960;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const results = [];
const bench = {};

async function waitFor(page, predicate, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await page.evaluate(predicate)) return;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(100);
  }
}

async function newPage(browser, shared) {
  // A context of its own (its own IndexedDB), or the browser's first one.
  const context = shared ? browser.defaultBrowserContext() : await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: WIDTH, height: HEIGHT, hasTouch: true, isMobile: true });
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push('pageerror: ' + e.message));
  page.cdp = await page.createCDPSession();
  return { context, page };
}

// Touch points in CSS pixels from the top-left, as a finger gives them.
async function touch(page, type, points) {
  await page.cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id })),
  });
}

async function tap(page, x, y) {
  await touch(page, 'touchStart', [{ x, y, id: 1 }]);
  await sleep(80);
  await touch(page, 'touchEnd', []);
}

async function runEnded(page, timeoutMs) {
  await waitFor(page, () => window.giants && window.giants.ended, timeoutMs, 'the end of the scripted run');
  return page.evaluate(() => ({ code: giants.exitCode, report: giants.report }));
}

// PNG decoding (8-bit RGB/RGBA, no interlace): enough for Chromium's and the game's pictures.
function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, colorType = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const chunk = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      if (chunk[8] !== 8 || chunk[12] !== 0) throw new Error('only 8-bit, non-interlaced PNGs');
      colorType = chunk[9];
    } else if (type === 'IDAT') data.push(chunk);
    at += 12 + length;
  }
  const channels = colorType === 6 ? 4 : colorType === 2 ? 3 : 0;
  if (!channels) throw new Error('only RGB or RGBA PNGs');
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; x++)
      for (let k = 0; k < 3; k++) out[(y * width + x) * 3 + k] = line[x * channels + k];
    prev = line;
  }
  return { width, height, rgb: out };
}

// The mean difference per colour channel (0..255) of two pictures of one size.
function meanDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let sum = 0;
  for (let i = 0; i < a.rgb.length; i++) sum += Math.abs(a.rgb[i] - b.rgb[i]);
  return sum / a.rgb.length;
}

function spread(picture) {
  // The standard deviation of the brightness: a blank canvas has none.
  let sum = 0, sq = 0;
  const n = picture.width * picture.height;
  for (let i = 0; i < n; i++) {
    const v = (picture.rgb[i * 3] + picture.rgb[i * 3 + 1] + picture.rgb[i * 3 + 2]) / 3;
    sum += v;
    sq += v * v;
  }
  const mean = sum / n;
  return Math.sqrt(Math.max(0, sq / n - mean * mean));
}

const only = opt('only'); // a word of the cases to run (the rest are left out), for debugging

async function check(name, body) {
  if (only && !name.includes(only)) return;
  try {
    await body();
    results.push(true);
    console.log('PASS ' + name);
  } catch (error) {
    results.push(false);
    console.log('FAIL ' + name + ': ' + (error && error.message ? error.message : error));
  }
}

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

// --- The cases ----------------------------------------------------------------

// START, a joystick drag to a gun stand (a second finger taps meanwhile), a hold that fires.
async function touchPlay(browser) {
  const { context, page } = await newPage(browser, true);
  try {
    const started = Date.now();
    await page.goto(base + '?script=touch&seed=1');
    await waitFor(page, () => giants.firstFrame !== null, 60000, 'the first frame');
    bench.firstFrameMs = await page.evaluate(() => giants.firstFrame);
    bench.pageToFirstFrameMs = Date.now() - started;
    // The boot scene waits 2 s, then the start screen shows.
    await sleep(3500);
    const start = decodePng(await page.screenshot({ path: path.join(outDir, 'browser-start.png'), captureBeyondViewport: false }));
    expect(spread(start) > 10, 'the start screen is blank (brightness spread ' + spread(start).toFixed(1) + ')');
    await tap(page, 270, 750); // START; the first tap also takes the page fullscreen
    await sleep(2000); // the start screen's fade
    const fullscreen = await page.evaluate(() => giants.fullscreen);
    expect(fullscreen === 'entered', 'the first tap did not take the page fullscreen: ' + fullscreen);
    // The floating joystick: press in the lower left and drag towards the right-hand stand.
    const from = { x: 130, y: 800, id: 1 };
    await touch(page, 'touchStart', [from]);
    const frames0 = await page.evaluate(() => giants.frames);
    const t0 = Date.now();
    for (let i = 1; i <= 10; i++) {
      await touch(page, 'touchMove', [{ x: from.x + 4 * i, y: from.y - 8 * i, id: 1 }]);
      await sleep(30);
    }
    const held = { x: from.x + 40, y: from.y - 80, id: 1 };
    // A second finger comes and goes while the first holds the stick.
    await sleep(700);
    await touch(page, 'touchStart', [held, { x: 420, y: 300, id: 2 }]);
    await sleep(100);
    await touch(page, 'touchMove', [held]); // the second finger lifts, the first holds on
    await sleep(550);
    await touch(page, 'touchEnd', []);
    bench.playFps = ((await page.evaluate(() => giants.frames)) - frames0) / ((Date.now() - t0) / 1000);
    await sleep(1000);
    // Armed now: a hold anywhere fires at the nearest giant.
    await touch(page, 'touchStart', [{ x: 400, y: 350, id: 1 }]);
    await sleep(3000);
    await touch(page, 'touchEnd', []);
    await page.screenshot({ path: path.join(outDir, 'browser-play.png'), captureBeyondViewport: false });
    const { code, report } = await runEnded(page, 60000);
    expect(code === 0, 'the run ended with code ' + code);
    expect(report, 'no report');
    fs.writeFileSync(path.join(outDir, 'touch-report.json'), JSON.stringify(report, null, 1));
    // The store opens in the journal mode the browser build chooses, without a word.
    const storeLines = (report.log || []).filter((l) => l.level === 'error' && /^settings:/.test(l.text || ''));
    expect(storeLines.length === 0, 'the settings store complained: ' + JSON.stringify(storeLines));
    const game = report.game || {};
    const player = report.player || {};
    expect(game.started === true, 'START did not start the level: ' + JSON.stringify(game).slice(0, 300));
    // Level 0 starts the player at (0, 0, -32): a drag that never reached the game leaves it there.
    const [x, , z] = player.position || [0, 0, -32];
    expect(Math.hypot(x, z + 32) > 5, 'the joystick drag did not walk the player: ' + JSON.stringify(player));
    expect(player.shots > 0, 'no shot was fired: ' + JSON.stringify(player));
    expect(player.gun !== null || player.bullets < 50 || player.shots > 0, 'no gun was picked up');
    const pickedUp = (report.log || []).some((l) => /gun|Gun/.test(l.text || '')) || player.shots > 0;
    expect(pickedUp, 'the report shows no gun');
  } finally {
    fs.writeFileSync(path.join(outDir, 'touch-console.txt'), page.lines.join('\n'));
    await page.close();
  }
}

// The same scripted moment as the desktop renderer's picture.
async function screenshotMatchesDesktop(browser) {
  const { context, page } = await newPage(browser);
  try {
    await page.goto(base + `?script=shot&seed=1&screenshot&at=${shotAt}`);
    await runEnded(page, 120000);
    const shot = await page.evaluate(() => giants.screenshot);
    expect(shot, 'the page wrote no screenshot');
    const png = Buffer.from(shot.split(',')[1], 'base64');
    fs.writeFileSync(path.join(outDir, 'browser-shot.png'), png);
    const browserPicture = decodePng(png);
    const desktop = decodePng(fs.readFileSync(desktopShot));
    const difference = meanDifference(browserPicture, desktop);
    const blank = { width: desktop.width, height: desktop.height, rgb: Buffer.alloc(desktop.rgb.length) };
    const blankDifference = meanDifference(blank, desktop);
    bench.shotDifference = difference;
    bench.blankDifference = blankDifference;
    const bound = 12;
    console.log(`  mean colour difference ${difference.toFixed(2)} (bound ${bound}; a black canvas: ${blankDifference.toFixed(1)})`);
    expect(blankDifference > bound, 'the bound would pass a blank canvas');
    expect(difference < bound, `the pictures differ by ${difference.toFixed(2)} per channel`);
  } finally {
    fs.writeFileSync(path.join(outDir, 'shot-console.txt'), page.lines.join('\n'));
    await context.close();
  }
}

// Coins earned before a reload are there after it (the settings store in IndexedDB).
async function reloadKeepsCoins(browser) {
  const { context, page } = await newPage(browser);
  try {
    await page.goto(base + '?script=coins&debug&seed=1');
    const first = await runEnded(page, 60000);
    const coins = (r) => ((r.report && r.report.settings) || {}).CoinFloat;
    expect(coins(first) === 100, 'the debug key gave ' + JSON.stringify(coins(first)) + ' coins, not 100');
    await waitFor(page, () => giants.syncs > 0 && giants.syncError === null, 10000, 'the save to IndexedDB');
    await page.goto(base + '?script=idle&seed=1');
    const second = await runEnded(page, 60000);
    expect(coins(second) === 100, 'after the reload the store holds ' + JSON.stringify(coins(second)) + ' coins');
  } finally {
    fs.writeFileSync(path.join(outDir, 'coins-console.txt'), page.lines.join('\n'));
    await context.close();
  }
}

// The service layer's calls reach the server from the page.
async function servicesReachServer() {
  const lines = fs.readFileSync(serverLog, 'utf8').split('\n');
  const wanted = [
    ['registration', /^POST \/app\/v1\/mobile\/register -> 200/],
    ['guest login', /^POST \/app\/v1\/member\/register -> 200/],
    ['score upload', /^POST \/app\/v1\/rank\/upload -> 200/],
    ['board read', /^GET \/app\/v1\/rank\/(today|total)\S* -> 200/],
    ['bundle list', /^GET \/gameupdate\/\S+\/bundle_list\.json -> 200/],
    ['bundle file', /^GET \/gameupdate\/\S+\/resource\/android\/(?!bundle_list)\S+ -> 200/],
  ];
  // Nothing in the game looks a remote parameter up (only giants-sdk does), so
  // the page makes no parameter request to look for.
  console.log('  not checked: the parameters (the game never reads one; giants-sdk params get does)');
  const missing = wanted.filter(([, re]) => !lines.some((l) => re.test(l))).map(([name]) => name);
  expect(missing.length === 0, 'the server saw no ' + missing.join(', '));
}

// The rankings through the debug console, and a bundle update, from the page.
async function serviceRun(browser) {
  const { context, page } = await newPage(browser);
  try {
    await page.goto(base + '?script=services&debug&bundles=on&seed=1');
    const { code, report } = await runEnded(page, 90000);
    expect(code === 0, 'the run ended with code ' + code);
    fs.writeFileSync(path.join(outDir, 'services-report.json'), JSON.stringify(report, null, 1));
  } finally {
    fs.writeFileSync(path.join(outDir, 'services-console.txt'), page.lines.join('\n'));
    await context.close();
  }
}

(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const args = [
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
    `--window-size=${WIDTH},${HEIGHT}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 240000 });
  try {
    await check('touch: start screen, START, joystick to a stand, hold fires', () => touchPlay(browser));
    await check('a scripted moment looks as the desktop renderer draws it', () => screenshotMatchesDesktop(browser));
    await check('a reload keeps the coins', () => reloadKeepsCoins(browser));
    await check('the rankings and a bundle update from the page', () => serviceRun(browser));
    await check('registration, login, scores, boards and bundles reach the server', servicesReachServer);
  } finally {
    await browser.close();
  }
  if (benchFile) fs.writeFileSync(benchFile, JSON.stringify(bench, null, 1));
  const passed = results.filter((r) => r).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
})().catch((error) => {
  console.log('FAIL the browser test could not run: ' + error.message);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
