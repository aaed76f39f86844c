// The screen as the page draws it, in headless Chromium: a title of shade
// and block glyphs at pixel ratios 1 to 3 and common window sizes, its
// shades lighting their share of each cell and the canvas shown one for one
// on device pixels, redrawn when only the pixel ratio changes; then at the
// level prompt, a cursor that blinks with nothing animating on the page, or
// holds still for a player who asks for less motion.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { GamePage, kTuneWait, launchBrowser } from './support/browser.mjs';
import { instrumentPage, ratioChanged } from './support/instrument.mjs';

const kLevelPrompt = 'SELECT LEVEL (1, 2 OR 3): ';
// Code page 437's light, medium and dark shade and full block, with the share of each cell they light.
const kGlyphs = [
  [0xb0, 0.25],
  [0xb1, 0.5],
  [0xb2, 0.75],
  [0xdb, 1],
];

// A title file of 24 rows: each a run of one of the glyphs, the bottom row
// of each kind a row of text between runs.
function shadeTitle() {
  const rows = [];
  for (let row = 0; row < 24; row++) {
    const [byte] = kGlyphs[row % kGlyphs.length];
    rows.push(Buffer.alloc(80, byte), Buffer.from('\r\n'));
  }
  return Buffer.concat(rows);
}

let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

// Opens the page with `title` served as its title file.
async function openWithTitle(name, title) {
  const page = await session.browser.newPage();
  await page.evaluateOnNewDocument(instrumentPage);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().endsWith('/HMX.TXT')) request.respond({ status: 200, body: title, contentType: 'text/plain' });
    else request.continue();
  });
  await page.goto(session.url, { waitUntil: 'load' });
  await page.evaluate(() => window.hiddenverse.ready);
  return new GamePage(page, name);
}

// Sets the window and waits for the grid fitted to it.
async function resize(game, width, height, deviceScaleFactor) {
  await game.page.setViewport({ width, height, deviceScaleFactor });
  await game.page.evaluate(ratioChanged);
  await game.waitFor(
    (w, r) => window.innerWidth === w && window.hiddenverse.geometry().ratio === r,
    `the grid fitted to ${width}x${height} at ratio ${deviceScaleFactor}`,
    10_000,
    width,
    deviceScaleFactor,
  );
}

// In the page: the share of each cell of row `row` (1-based) that shows the foreground.
function litShares(row) {
  const canvas = document.getElementById('cells');
  const { cellWidth, cellHeight } = window.hiddenverse.geometry();
  const pixels = canvas.getContext('2d').getImageData(0, (row - 1) * cellHeight, 80 * cellWidth, cellHeight).data;
  const shares = new Array(80).fill(0);
  for (let y = 0; y < cellHeight; y++) {
    for (let x = 0; x < 80 * cellWidth; x++) {
      if (pixels[4 * (y * 80 * cellWidth + x)] > 0x55) shares[Math.floor(x / cellWidth)] += 1;
    }
  }
  return shares.map((lit) => lit / (cellWidth * cellHeight));
}

// In the page: how many pixels of the screenshot `png` differ from the
// canvas's own, where the canvas lies in it (on whole device pixels, after
// the browser's snapping, whichever way it went).
async function pixelsOff(png) {
  const image = new Image();
  image.src = `data:image/png;base64,${png}`;
  await image.decode();
  const shot = new OffscreenCanvas(image.width, image.height).getContext('2d');
  shot.drawImage(image, 0, 0);
  const canvas = document.getElementById('cells');
  const own = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const box = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio;
  let fewest = Infinity;
  const near = (at) => [-1, 0, 1].map((d) => Math.round(at * ratio) + d);
  for (const left of near(box.left)) {
    for (const top of near(box.top)) {
      const shown = shot.getImageData(left, top, canvas.width, canvas.height).data;
      let off = 0;
      for (let i = 0; i < own.length; i += 4) {
        if (own[i] !== shown[i] || own[i + 1] !== shown[i + 1] || own[i + 2] !== shown[i + 2]) off++;
      }
      fewest = Math.min(fewest, off);
    }
  }
  return { off: fewest, of: canvas.width * canvas.height };
}

test('a title of shades and blocks, and a prompt', async (t) => {
  const game = await openWithTitle('shades', shadeTitle());
  await game.start();
  await game.waitForText('\u2591'.repeat(80));
  await game.page.evaluate(() => (window.testHoldTimers = true));
  // [window width, height, pixel ratio]: a change of ratio alone comes
  // before each change of size.
  const windows = [
    [1200, 900, 1],
    [1200, 900, 2],
    [1200, 900, 3],
    [1366, 768, 1],
    [1536, 864, 1.25],
    [1280, 800, 1.5],
    [1440, 900, 2],
    [1024, 700, 3],
    [1333, 777, 3],
  ];
  for (const [width, height, ratio] of windows) {
    await t.test(`${width}x${height} at ratio ${ratio}`, async () => {
      await resize(game, width, height, ratio);
      const geometry = await game.hook('geometry');
      assert.equal(geometry.cellHeight, 2 * geometry.cellWidth);
      for (const [row, [, share]] of kGlyphs.entries()) {
        const shares = await game.page.evaluate(litShares, row + 1);
        // A cell an odd number of pixels wide lights one column more or less.
        const slack = 1 / geometry.cellWidth;
        for (const [column, lit] of shares.entries()) {
          assert.ok(Math.abs(lit - share) <= slack, `row ${row + 1}, column ${column + 1} lights ${lit}, not ${share}`);
        }
      }
      const png = await game.page.screenshot({ encoding: 'base64' });
      const { off, of } = await game.page.evaluate(pixelsOff, png);
      assert.equal(off, 0, `${off} of ${of} pixels shown otherwise than drawn`);
    });
  }
  await resize(game, 1200, 900, 1);
  await game.page.evaluate(() => window.testReleaseTimers());
  await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
  await atThePrompt(t, game);
  assert.deepEqual(game.errors, []);
});

// The cursor cell's brightness on screen at a few moments over 1.6 s.
async function cursorSamples(game) {
  const samples = [];
  for (let i = 0; i < 7; i++) {
    const box = await game.page.$eval('#cursor', (cursor) => {
      const { x, y, width, height } = cursor.getBoundingClientRect();
      return { x, y, width, height };
    });
    const png = await game.page.screenshot({ clip: box, encoding: 'base64' });
    samples.push(
      await game.page.evaluate(async (data) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const context = new OffscreenCanvas(image.width, image.height).getContext('2d');
        context.drawImage(image, 0, 0);
        const pixels = context.getImageData(0, 0, image.width, image.height).data;
        let sum = 0;
        for (let p = 0; p < pixels.length; p += 4) sum += pixels[p];
        return sum / (pixels.length / 4);
      }, png),
    );
    await new Promise((resolve) => setTimeout(resolve, 230));
  }
  return samples;
}

// At a prompt the cursor blinks with nothing animating on the page.
async function atThePrompt(t, game) {
  await t.test('no animation runs at the prompt once the cursor has settled', async () => {
    await game.waitFor(
      () => document.getAnimations().every((animation) => animation.playState !== 'running'),
      'no running animation',
      5000,
    );
  });

  await t.test('the cursor shows and hides in turn', async () => {
    const samples = await cursorSamples(game);
    assert.ok(samples.some((v) => v > 0x80) && samples.some((v) => v < 0x20), samples.join(' '));
  });

  await t.test('a key shows it at once', async () => {
    await game.type('2');
    await game.waitForTextAt(14, 52, '2');
    const [first] = await cursorSamples(game);
    assert.ok(first > 0x80, `brightness ${first} just after the key`);
    await game.press('Backspace');
  });

  await t.test('with less motion asked for, it holds still', async () => {
    await game.page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    const samples = await cursorSamples(game);
    assert.ok(
      samples.every((v) => v > 0x80),
      samples.join(' '),
    );
    await game.page.emulateMediaFeatures([]);
  });
}
