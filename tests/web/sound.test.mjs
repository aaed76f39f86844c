// The page's sound: every tone the page schedules for the intro tune, on the
// audio clock, against the tune's notation; the same tones rendered through
// an OfflineAudioContext by the page's own scheduler and found again in the
// samples; and the cut-off that silences a tune at the end of the program.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { GamePage, kTuneWait, launchBrowser } from './support/browser.mjs';
import { samplesFromBase64, toneSegments } from './support/segments.mjs';

// "O3E4G4B4B4B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2": each note's frequency
// and length number. A quarter note is a 437.5 ms tone and 62.5 ms of
// silence, a half note 875 ms and 125 ms.
const kIntroTune = [
  [659, 4],
  [784, 4],
  [988, 4],
  [988, 4],
  [988, 4],
  [880, 4],
  [1047, 4],
  [988, 4],
  [880, 4],
  [784, 2],
  [880, 4],
  [988, 4],
  [784, 4],
  [659, 4],
  [784, 4],
  [880, 4],
  [740, 4],
  [659, 4],
  [587, 4],
  [659, 2],
];
const toneSeconds = (length) => (length === 2 ? 0.875 : 0.4375);
const silenceSeconds = (length) => (length === 2 ? 0.125 : 0.0625);
const kWithin = 0.0001; // 0.1 ms

let session;
let game;
let intro;
before(async () => {
  session = await launchBrowser();
  game = await GamePage.open(session, 'sound');
  // A click starts the page as a key does.
  await game.page.click('#overlay');
  await game.waitFor(() => window.hiddenverse.state().running, 'the program to start');
  // The program starts at once; its tones are placed on the audio clock once that runs.
  await game.waitFor(() => window.hiddenverse.tones()[19]?.stop > 0, 'the intro tune scheduled');
  intro = (await game.hook('tones')).slice(0, 20);
});
after(async () => {
  await session?.close();
});

test('the intro tune is scheduled as its 20 notes and their gaps on the audio clock', async () => {
  assert.equal((await game.hook('audioState')).state, 'running');
  assert.deepEqual(
    intro.map((tone) => tone.hz),
    kIntroTune.map(([hz]) => hz),
  );
  intro.forEach((tone, i) => {
    const [, length] = kIntroTune[i];
    // The first note may begin before the audio clock runs: then only its rest sounds.
    const lasts = tone.stop - tone.start;
    if (i === 0) assert.ok(lasts > 0 && lasts < toneSeconds(length) + kWithin, `note 1 lasts ${lasts} s`);
    else assert.ok(Math.abs(lasts - toneSeconds(length)) < kWithin, `note ${i + 1} lasts ${lasts} s`);
    if (i + 1 < intro.length) {
      const gap = intro[i + 1].start - tone.stop;
      assert.ok(Math.abs(gap - silenceSeconds(length)) < kWithin, `the gap after note ${i + 1} is ${gap} s`);
    }
    // One clock mapping for every tone: audio time = page time + the same offset.
    const offset = tone.stop - (tone.startNs + tone.lengthNs) / 1e9;
    const first = intro[0].stop - (intro[0].startNs + intro[0].lengthNs) / 1e9;
    assert.ok(Math.abs(offset - first) < 1e-9, `note ${i + 1}'s offset`);
  });
});

test('the intro tune rendered offline sounds each note at its sample, for its length, at its pitch', async () => {
  const rate = 48000;
  const lead = 0.01; // the first tone starts 10 ms into the rendering
  const encoded = await game.page.evaluate(
    async (tones, sampleRate, leadSeconds) => {
      const { ToneScheduler } = await import(new URL('tones.js', window.location.href).href);
      const { ClockMapping } = await import(new URL('audio_clock.js', window.location.href).href);
      const first = tones[0].startNs;
      const last = tones.at(-1);
      const seconds = leadSeconds + (last.startNs + last.lengthNs - first) / 1e9 + 0.05;
      const context = new OfflineAudioContext(1, Math.ceil(seconds * sampleRate), sampleRate);
      const mapping = new ClockMapping(leadSeconds - first / 1e9);
      const scheduler = new ToneScheduler(context, context.destination, { mapping });
      for (const tone of tones) scheduler.schedule(tone.hz, tone.startNs, tone.lengthNs);
      const samples = (await context.startRendering()).getChannelData(0);
      const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(binary);
    },
    intro,
    rate,
    lead,
  );
  const segments = toneSegments(samplesFromBase64(encoded), rate);
  assert.equal(segments.length, 20, JSON.stringify(segments.slice(0, 3)));
  segments.forEach((segment, i) => {
    const tone = intro[i];
    const start = (lead + (tone.startNs - intro[0].startNs) / 1e9) * rate;
    const length = (tone.lengthNs / 1e9) * rate;
    // A band-limited square wave is zero at its very first sample.
    assert.ok(
      segment.first >= start && segment.first <= start + 2,
      `note ${i + 1} starts at sample ${segment.first}, not ${start}`,
    );
    assert.ok(Math.abs(segment.length - length) <= 2, `note ${i + 1} lasts ${segment.length} samples, not ${length}`);
    assert.ok(
      Math.abs(segment.hz - tone.hz) <= tone.hz * 0.001,
      `note ${i + 1} sounds at ${segment.hz} Hz, not ${tone.hz}`,
    );
  });
});

test('the mute switch silences the page and the game goes on', async () => {
  await game.page.click('#mute');
  assert.deepEqual(await game.page.$eval('#mute', (b) => [b.getAttribute('aria-pressed'), b.textContent]), [
    'true',
    'Sound: off',
  ]);
  assert.equal((await game.hook('audioState')).gain, 0);
  assert.equal(await game.page.evaluate(() => document.activeElement.id), 'typing', 'keys go on to the game');
  await game.page.click('#mute');
  assert.equal((await game.hook('audioState')).gain, 1);
  assert.equal((await game.hook('state')).running, true);
});

test("the hook's records keep the last 200 of each kind", async () => {
  // At the level prompt, 800 keys: 255 are taken, the other 545 refused with the bell,
  // more than a record keeps.
  await game.waitForTextAt(14, 26, 'SELECT LEVEL (1, 2 OR 3): ', kTuneWait);
  await game.page.keyboard.type('7'.repeat(800));
  await game.waitFor(() => {
    const wait = window.hiddenverse.waits().at(-1);
    return wait.deadlineNs === null && wait.wokeAt === null;
  }, 'every key taken');
  for (const name of ['paints', 'waits', 'bells', 'toneBells']) {
    const length = (await game.hook(name)).length;
    assert.ok(length <= 200, `${length} ${name}`);
    if (name !== 'paints') assert.equal(length, 200, name);
  }
  // The newest are kept.
  assert.deepEqual((await game.hook('paints')).at(-1).rows, await game.screenText());
  await game.press('Escape');
});

test('the end of the program cuts off the tune at once', async () => {
  // F1 during the tune ends the game when the tune lets the game go on; the
  // tune's last notes would still sound then. A page of its own, so that F1
  // comes seconds before that moment.
  const quitting = await GamePage.open(session, 'cut-off');
  await quitting.start();
  await quitting.waitFor(() => window.hiddenverse.tones().length >= 20, 'the intro tune scheduled');
  await quitting.press('F1');
  assert.deepEqual(await quitting.waitForEnd(kTuneWait), { status: 0, message: '' });
  const tones = await quitting.hook('tones');
  assert.equal(tones.length, 20);
  const cut = tones.filter((tone) => tone.cutAt !== null);
  assert.ok(cut.length >= 1, 'the last note was cut');
  for (const tone of cut) assert.ok(tone.cutAt < tone.stop, 'cut before its end');
  assert.notEqual(tones.at(-1).cutAt, null, 'the last note');
  assert.equal(await quitting.hook('liveTones'), 0);
});
