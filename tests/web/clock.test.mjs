// The page's tones against the game's clock, in headless Chromium, after
// each way the audio clock stops: the page frozen during the intro tune,
// the audio context suspended from outside, the page frozen, hidden and
// shown, left and restored from the back-forward cache, and the context
// resting after the last tone. After each, the next tones start within
// 20 ms of their game times; what passed during a stop is dropped. Then,
// with every page timer firing late, the tones the game joins (a hit's
// three, a loss's two) still meet on the audio clock, and rendered offline
// they sound as one run with no gap.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { GamePage, kTuneWait, launchBrowser } from './support/browser.mjs';
import { instrumentPage, latenessMs } from './support/instrument.mjs';
import {
  hitLetters,
  kActionPrompt,
  kLevelPrompt,
  letterTurn,
  losePuzzle,
  tonesAfter,
  twoLines,
} from './support/play.mjs';
import { samplesFromBase64, toneSegments } from './support/segments.mjs';

const kWithinMs = 20;
// How late the page's timers fire while the joins are tried, as they do on a busy machine.
const kTimerLatenessMs = 4;

let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

function assertOnTime(lateness, what) {
  assert.ok(lateness.length > 0, `no tone ${what}`);
  for (const ms of lateness) assert.ok(Math.abs(ms) <= kWithinMs, `a tone ${what} starts ${ms.toFixed(1)} ms late`);
}

// The length of the stop itself, a wait of the scenario and not for the page.
const hold = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function freeze(game, ms) {
  const client = await game.page.createCDPSession();
  await client.send('Page.setWebLifecycleState', { state: 'frozen' });
  await hold(ms);
  await client.send('Page.setWebLifecycleState', { state: 'active' });
  await client.detach();
  // A frozen page is hidden too, and stays so; the test's waits need it shown.
  await show(game.page);
}

// Shows `page` again after another page was in front.
async function show(page) {
  const other = await session.browser.newPage();
  await other.bringToFront();
  await page.bringToFront();
  await other.close();
  // A hidden page draws no frames: this wait polls by time.
  await page.waitForFunction(() => !document.hidden, { polling: 50 });
}

// Renders `tones` as the page placed them through the page's own scheduler
// on an OfflineAudioContext, from 10 ms in; the runs of sound in it.
async function renderOffline(game, tones) {
  const rate = 48000;
  const encoded = await game.page.evaluate(
    async (placed, sampleRate) => {
      const { ToneScheduler } = await import(new URL('tones.js', window.location.href).href);
      const { ClockMapping } = await import(new URL('audio_clock.js', window.location.href).href);
      const first = placed[0].startNs;
      const last = placed.at(-1);
      const seconds = 0.01 + (last.startNs + last.lengthNs - first) / 1e9 + 0.05;
      const context = new OfflineAudioContext(1, Math.ceil(seconds * sampleRate), sampleRate);
      const mapping = new ClockMapping(0.01 - first / 1e9);
      const scheduler = new ToneScheduler(context, context.destination, { mapping });
      for (const tone of placed) scheduler.schedule(tone.hz, tone.startNs, tone.lengthNs);
      const samples = (await context.startRendering()).getChannelData(0);
      const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(binary);
    },
    tones,
    rate,
  );
  return { segments: toneSegments(samplesFromBase64(encoded), rate), rate };
}

// The joined tones meet on the audio clock, and render as one run of sound.
async function assertJoined(game, tones, what) {
  const context = await game.hook('audioState');
  for (let i = 1; i < tones.length; i++) {
    const gap = (tones[i].start - tones[i - 1].stop) * context.sampleRate;
    assert.ok(Math.abs(gap) <= 1, `${what}: tone ${i + 1} starts ${gap.toFixed(2)} samples after the one before ends`);
  }
  const { segments, rate } = await renderOffline(game, tones);
  const length = (tones.reduce((sum, tone) => sum + tone.lengthNs, 0) / 1e9) * rate;
  assert.equal(segments.length, 1, `${what}: ${JSON.stringify(segments)}`);
  assert.ok(Math.abs(segments[0].length - length) <= 2, `${what}: ${segments[0].length} samples, not ${length}`);
}

test('after every stop of the audio clock the next tones start on time', async (t) => {
  const page = await session.browser.newPage();
  // Leaving mid-puzzle may ask first.
  page.on('dialog', (dialog) => dialog.accept());
  await page.evaluateOnNewDocument(instrumentPage);
  await page.goto(session.url, { waitUntil: 'load' });
  await page.evaluate(() => window.hiddenverse.ready);
  const game = new GamePage(page, 'clock');
  await game.start();

  await t.test('the page frozen during the intro tune: what passed is dropped, the rest is on time', async () => {
    const tones = await tonesAfter(game, -1, 20);
    // Into the third note, then frozen for 4 s.
    await game.waitFor((at) => performance.now() >= at, 'the third note', undefined, tones[2].startNs / 1e6 + 100);
    const frozenAt = await page.evaluate(() => performance.now());
    await freeze(game, 4000);
    const resumedAt = await page.evaluate(() => performance.now());
    const placed = (await game.hook('tones')).slice(0, 20);
    const passed = placed.filter((tone) => (tone.startNs + tone.lengthNs) / 1e6 < resumedAt - 50);
    const during = passed.filter((tone) => tone.startNs / 1e6 > frozenAt + 50);
    assert.ok(during.length >= 5, `${during.length} notes fell in the stop`);
    for (const tone of during) assert.equal(tone.dropped, true, `the note at ${tone.startNs / 1e6} ms is dropped`);
    const later = placed.filter((tone) => tone.startNs / 1e6 > resumedAt + 50);
    assert.ok(later.length >= 5);
    assertOnTime(await page.evaluate(latenessMs, later), 'after the freeze');
  });

  await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
  await game.type('1\r');
  await game.waitForTextAt(20, 28, kActionPrompt);
  const screen = await game.screenText();
  const nextLetter = hitLetters(screen);

  await t.test('with nothing stopped', async () => {
    assertOnTime((await letterTurn(game, nextLetter())).lateness, 'at first');
  });

  const context = (expression) => page.evaluate(`window.testAudioContexts[0].${expression}`);
  // [the stop, how it is made]
  const stops = [
    [
      'the audio context suspended from outside for 4 s',
      async () => {
        await context('suspend()');
        await hold(4000);
        await context('resume()');
      },
    ],
    ['the page frozen for 4 s', () => freeze(game, 4000)],
    [
      'the page hidden for 4 s and shown again',
      async () => {
        const other = await session.browser.newPage();
        await other.bringToFront();
        await page.waitForFunction(() => document.hidden, { polling: 50 });
        await hold(4000);
        await other.close();
        await show(page);
      },
    ],
    [
      'the page left for 4 s and restored from the back-forward cache',
      async () => {
        await page.goto(new URL('HMX.TXT', session.url).href);
        await hold(4000);
        await page.goBack();
        assert.equal(await page.evaluate(() => window.testShows.at(-1)), true, 'restored from the cache');
      },
    ],
    [
      'the audio context resting after the last tone',
      async () => {
        await game.waitFor(() => window.hiddenverse.audioState().state === 'suspended', 'the audio to rest');
        // It rests on: only the player's key wakes it.
        assert.equal((await game.hook('audioState')).state, 'suspended');
      },
    ],
  ];
  for (const [what, stop] of stops) {
    await t.test(what, async () => {
      await stop();
      assertOnTime((await letterTurn(game, nextLetter())).lateness, `after ${what}`);
      assert.equal((await game.hook('audioState')).state, 'running');
    });
  }

  await t.test("with every page timer late, a hit's three tones meet on the audio clock", async () => {
    await page.evaluate((ms) => (window.testTimerLatenessMs = ms), kTimerLatenessMs);
    const { tones } = await letterTurn(game, nextLetter());
    assert.equal(tones.length, 3, 'a hit');
    // The timers that woke the program for the later tones fired late…
    const waits = (await game.hook('waits')).filter((wait) => wait.deadlineNs > tones[0].startNs);
    const late = waits.map((wait) => wait.wokeAt - wait.deadlineNs / 1e6).filter((ms) => !Number.isNaN(ms));
    assert.ok(late.length >= 1 && late.every((ms) => ms >= kTimerLatenessMs), `woken ${late.join(', ')} ms late`);
    // …and yet each tone starts where the one before stops.
    await assertJoined(game, tones, 'the hit');
  });

  await t.test("with every page timer late, a loss's two tones meet on the audio clock", async () => {
    const tones = await losePuzzle(game, twoLines(screen) ? 2 : 1);
    assert.deepEqual(
      tones.map((tone) => tone.hz),
      [75, 39],
    );
    await assertJoined(game, tones, 'the loss');
    assert.deepEqual(game.errors, []);
  });
});
