#!/usr/bin/env node
// Measures the browser edition in Debian's headless Chromium, served from
// 127.0.0.1 by the page's own static server, and prints min / median / max
// of each figure over several runs beside its target, then writes every
// figure as JSON. See bench/web/README.md.
//
//   node bench/web/run-web-benchmarks.mjs [--runs N] [--puzzles N] [--json OUT] [--root BUILT_PAGE]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { runs: 3, puzzles: 60, json: path.join(here, 'results.json'), root: null };
for (let i = 2; i < process.argv.length; i += 2) {
  const [name, value] = [process.argv[i], process.argv[i + 1]];
  if (name === '--runs') options.runs = Number(value);
  else if (name === '--puzzles') options.puzzles = Number(value);
  else if (name === '--json') options.json = value;
  else if (name === '--root') options.root = value;
  else {
    console.error('usage: run-web-benchmarks.mjs [--runs N] [--puzzles N] [--json OUT] [--root BUILT_PAGE]');
    process.exit(2);
  }
}
if (options.root) process.env.HIDDENVERSE_WEB_ROOT = path.resolve(options.root);
const { GamePage, kTuneWait, launchBrowser, webRoot } = await import('../../tests/web/support/browser.mjs');
const { instrumentPage } = await import('../../tests/web/support/instrument.mjs');
const { hitLetters, kActionPrompt, kLevelPrompt, letterTurn, losePuzzle, twoLines } =
  await import('../../tests/web/support/play.mjs');

const kIntroHoldMs = 9937.5;
const kFrameMs = 1000 / 60;
const kPlayAgain = 'WOULD YOU LIKE TO PLAY AGAIN? ';

// The benchmark's own waits: the windows it measures over.
const hold = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- pages ---

// A page of the game in a browser context of its own: a first visit, with
// no cache, no service worker and no storage from an earlier one.
async function freshPage(session, name, { beforeLoad = null, beforeLoadArgument, title = null, ratio = 1 } = {}) {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1200, height: 900, deviceScaleFactor: ratio });
  await page.setCacheEnabled(false);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad, beforeLoadArgument);
  if (title) {
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (request.url().endsWith('/HMX.TXT')) request.respond({ status: 200, body: title, contentType: 'text/plain' });
      else request.continue();
    });
  }
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(session.url, { waitUntil: 'domcontentloaded' });
  await page.evaluate(() => window.hiddenverse.ready);
  const game = new GamePage(page, name);
  game.close = () => context.close();
  return game;
}

// --- one figure at a time ---

// The page's files and what they weigh, raw and with gzip.
function transferSizes() {
  const files = fs
    .readdirSync(webRoot)
    .filter((file) => /\.(html|css|js|wasm|txt|webmanifest|svg|json)$/i.test(file))
    .sort();
  return files.map((file) => {
    const bytes = fs.readFileSync(path.join(webRoot, file));
    return { file, raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
  });
}

// Main-thread work of the page over `ms`: the tasks' share of the time
// (from Chromium's own metrics) and the timers that fired (from a trace).
async function mainThreadWork(game, ms) {
  const client = await game.page.createCDPSession();
  await client.send('Performance.enable');
  const taskSeconds = async () =>
    (await client.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  await game.page.tracing.start({ categories: ['devtools.timeline'] });
  const before = await taskSeconds();
  const started = Date.now();
  await hold(ms);
  const busy = (await taskSeconds()) - before;
  const elapsed = (Date.now() - started) / 1000;
  const trace = JSON.parse(Buffer.from(await game.page.tracing.stop()).toString('utf8'));
  await client.detach();
  const timers = trace.traceEvents.filter((event) => event.name === 'TimerFire').length;
  return { cpuPercent: (100 * busy) / elapsed, timers };
}

// The compositor's frames over `ms` (its BeginFrames, each a frame it
// produced or looked at producing) and the frames it drew.
async function frames(game, ms) {
  await game.page.tracing.start({ categories: ['disabled-by-default-devtools.timeline.frame'] });
  await hold(ms);
  const trace = JSON.parse(Buffer.from(await game.page.tracing.stop()).toString('utf8'));
  const count = (name) => trace.traceEvents.filter((event) => event.name === name).length;
  return { begun: count('BeginFrame'), drawn: count('DrawFrame') };
}

// Chromium's processes under the browser's, by kind, from /proc.
function chromiumProcesses(browserPid) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const kinds = { renderer: [], gpu: [], audio: [] };
  const queue = [browserPid];
  while (queue.length > 0) {
    const pid = queue.shift();
    queue.push(...(children.get(pid) ?? []));
    let command = '';
    try {
      command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    } catch {
      continue;
    }
    if (command.includes('--type=renderer')) kinds.renderer.push(pid);
    else if (command.includes('--type=gpu-process')) kinds.gpu.push(pid);
    else if (command.includes('audio.mojom.AudioService')) kinds.audio.push(pid);
  }
  return kinds;
}

// The CPU time of a process so far, in ns: each of its threads' time on a CPU.
function cpuNs(pid) {
  let sum = 0;
  try {
    for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
      sum += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
    }
  } catch {
    // gone meanwhile
  }
  return sum;
}

// The renderer that runs `game`'s page: the one that works while the page
// is kept busy for a moment. (Chromium keeps other renderers too: a spare
// one, one per browser context, and they go their own ways.)
async function pageRenderer(game, renderers) {
  const before = renderers.map(cpuNs);
  await game.page.evaluate(() => {
    const until = performance.now() + 200;
    while (performance.now() < until);
  });
  const busy = renderers.map((pid, i) => cpuNs(pid) - before[i]);
  return renderers[busy.indexOf(Math.max(...busy))];
}

// CPU of the page's renderer, the GPU process and the audio service over `ms`, in ms.
async function processCpu(session, game, ms) {
  const kinds = chromiumProcesses(session.browser.process().pid);
  kinds.renderer = [await pageRenderer(game, kinds.renderer)];
  const total = (pids) => pids.reduce((sum, pid) => sum + cpuNs(pid), 0);
  const before = Object.fromEntries(Object.entries(kinds).map(([kind, pids]) => [kind, total(pids)]));
  await hold(ms);
  return Object.fromEntries(Object.entries(kinds).map(([kind, pids]) => [kind, (total(pids) - before[kind]) / 1e6]));
}

// One run: a first visit to the title, the intro hold, CPU while the tune
// plays and at the prompt, the prompt at rest, and the echo of typed keys.
async function oneRun(session, run) {
  const game = await freshPage(session, `bench-${run}`);
  const readyMs = await game.page.evaluate(() => performance.now());
  await game.start();
  await game.waitForText('H I D D E N');
  const paints = await game.hook('paints');
  const titleMs = paints.find((paint) => paint.rows[1].includes('H I D D E N')).at;
  const pressMs = (await game.hook('state')).startedAt;

  // While the tune plays: from 1 s into it for 6 s.
  const tuneWork = await mainThreadWork(game, 6000);

  await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
  const firstTone = (await game.hook('tones'))[0];
  const levelPaint = (await game.hook('paints')).find((paint) => paint.rows[13].includes(kLevelPrompt));
  const holdMs = levelPaint.at - firstTone.startNs / 1e6;

  // At the prompt at rest, the audio suspended a few seconds after the last
  // tone: the main thread in 5 s, frames in 3 s, CPU in 10 s.
  await game
    .waitFor(() => window.hiddenverse.audioState()?.state === 'suspended', 'the audio at rest', 15_000)
    .catch(() => {});
  const idleWork = await mainThreadWork(game, 5000);
  const restFrames = await frames(game, 3000);
  const restCpu = await processCpu(session, game, 10_000);
  const audioAtRest = (await game.hook('audioState')).state;

  // Typed keys to their painted echo: "a" and Backspace in turn.
  await game.page.evaluate(() => {
    window.benchKeys = [];
    window.addEventListener(
      'keydown',
      (event) => {
        const entry = { down: event.timeStamp, frame: null };
        window.benchKeys.push(entry);
        // The frame's rendering begins when its callbacks run: after the echo was painted, if it was.
        requestAnimationFrame(() => {
          entry.frame = performance.now();
        });
      },
      { capture: true },
    );
  });
  const echoes = [];
  for (let i = 0; i < 30; i++) {
    const paintsBefore = (await game.hook('paints')).at(-1).at;
    await game.press(i % 2 === 0 ? 'a' : 'Backspace');
    await game.waitFor(
      (at) => window.hiddenverse.paints().at(-1).at > at && window.benchKeys.at(-1)?.frame !== null,
      'the echo',
      undefined,
      paintsBefore,
    );
    const paint = (await game.hook('paints')).at(-1);
    const key = await game.page.evaluate(() => window.benchKeys.at(-1));
    echoes.push({
      toPaint: paint.at - key.down,
      toFrame: key.frame - key.down,
      paintBeforeFrame: paint.at <= key.frame,
    });
  }
  await game.close();
  return {
    loadToReadyMs: readyMs,
    loadToTitleMs: titleMs,
    keyToTitleMs: pressMs === null ? null : titleMs - pressMs,
    introHoldMs: holdMs,
    tuneCpuPercent: tuneWork.cpuPercent,
    tuneTimers: tuneWork.timers,
    idleCpuPercent: idleWork.cpuPercent,
    idleTimers: idleWork.timers,
    restFramesBegun: restFrames.begun,
    restFramesDrawn: restFrames.drawn,
    restRendererGpuCpuMs: restCpu.renderer + restCpu.gpu,
    restAudioCpuMs: restCpu.audio,
    audioAtRest,
    echoToPaintMs: median(echoes.map((e) => e.toPaint)),
    echoToFrameMs: median(echoes.map((e) => e.toFrame)),
    echoesInTheirFrame: echoes.filter((e) => e.paintBeforeFrame).length / echoes.length,
  };
}

// A verse list of 10,000 two-line verses, the most a file holds, of long
// lines (45 to 52 characters) of words drawn from a small stock: about 1 MB.
function largestVerseList() {
  const words = ['and', 'the', 'Lord', 'said', 'unto', 'them', 'behold', 'light', 'whosoever', 'shall', 'be', 'saved'];
  let seed = 1;
  const word = () => words[(seed = (seed * 1103515245 + 12345) % 2 ** 31) % words.length];
  const line = () => {
    let text = word();
    while (text.length < 45) text += ` ${word()}`;
    return text.slice(0, 52).trimEnd();
  };
  const lines = [];
  for (let i = 0; i < 10_000; i++)
    lines.push(`Book ${Math.floor(i / 100) + 1}:${(i % 100) + 1} | ${line()} | ${line()}`);
  return `${lines.join('\n')}\n`;
}

// The next visit with the largest verse list kept from the last: from the
// start of the navigation to the page's count of its verses, and to the
// paint of the title once the key is pressed as soon as the page is ready
// (the game waits for the list to be read).
async function keptListStart(session, run) {
  const text = largestVerseList();
  const game = await freshPage(session, `bench-kept-${run}`, {
    beforeLoad: (kept) => {
      localStorage.setItem('hiddenverse.verses', kept);
      new MutationObserver((changes, observer) => {
        if (!document.getElementById('verses-now')?.textContent.includes('10000 verses')) return;
        window.benchCountShownAt = performance.now();
        observer.disconnect();
      }).observe(document, { subtree: true, childList: true, characterData: true });
    },
    beforeLoadArgument: JSON.stringify({ name: 'largest.txt', text }),
  });
  await game.start();
  await game.waitForText('H I D D E N');
  await game.waitFor(() => window.benchCountShownAt !== undefined, 'the count of the kept list');
  const titleMs = (await game.hook('paints')).find((paint) => paint.rows[1].includes('H I D D E N')).at;
  const countMs = await game.page.evaluate(() => window.benchCountShownAt);
  assert.deepEqual(await game.hook('verses'), { name: 'largest.txt', count: 10_000 });
  await game.close();
  return { keptListToTitleMs: titleMs, keptListCountMs: countMs };
}

// A title file made only of shade glyphs: 24 rows of light, medium and dark shade.
function shadeTitle() {
  const rows = [];
  for (let row = 0; row < 24; row++) rows.push(Buffer.alloc(80, 0xb0 + (row % 3)), Buffer.from('\r\n'));
  return Buffer.concat(rows);
}

// The key that starts the game to the paint of a title of shades, at `ratio`.
async function shadeTitleMs(session, ratio) {
  const game = await freshPage(session, `bench-shades-${ratio}`, { title: shadeTitle(), ratio });
  await game.start();
  await game.waitForText('\u2591'.repeat(80));
  const ms = await game.page.evaluate(() => {
    const paint = window.hiddenverse.paints().find((p) => p.rows[0].includes('\u2591'));
    return paint.at - window.hiddenverse.state().startedAt;
  });
  await game.close();
  return ms;
}

// How late the hit's tones start after the audio context was suspended
// from outside for 4 s and resumed, as a browser does; the most of three.
async function latenessAfterSuspension(session) {
  const game = await freshPage(session, 'bench-suspension', { beforeLoad: instrumentPage });
  await game.start();
  await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
  await game.type('1\r');
  await game.waitForTextAt(20, 28, kActionPrompt);
  const nextLetter = hitLetters(await game.screenText());
  await letterTurn(game, nextLetter());
  await game.page.evaluate(() => window.testAudioContexts[0].suspend());
  await hold(4000);
  await game.page.evaluate(() => window.testAudioContexts[0].resume());
  const { lateness } = await letterTurn(game, nextLetter());
  await game.close();
  return Math.max(...lateness.map(Math.abs));
}

// The JavaScript heap in MB, after a full collection.
async function heapMb(game) {
  const client = await game.page.createCDPSession();
  await client.send('HeapProfiler.collectGarbage');
  const { usedSize } = await client.send('Runtime.getHeapUsage');
  await client.detach();
  return usedSize / 2 ** 20;
}

// Puzzles one after another, each a hit and then lost at EXPERT: the heap
// after the first, the tenth and the last, and the largest gap, in samples,
// between tones the game joins (a hit's three, a loss's two). The heap
// grows over the first few puzzles as the page's records fill (they keep
// the last 200 of each kind) and the engine compiles the code it runs
// often; from then on it is flat.
async function puzzlesInARow(session, count) {
  const game = await freshPage(session, 'bench-puzzles');
  await game.start();
  await game.waitFor(() => window.hiddenverse.audioState() !== null, 'the audio');
  const { sampleRate } = await game.hook('audioState');
  let gap = 0;
  const heap = [];
  for (let puzzle = 1; puzzle <= count; puzzle++) {
    await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
    await game.type('3\r');
    await game.waitForTextAt(20, 28, kActionPrompt);
    const screen = await game.screenText();
    const hit = (await letterTurn(game, hitLetters(screen)())).tones;
    const lost = await losePuzzle(game, twoLines(screen) ? 2 : 1);
    for (const tones of [hit.length === 3 ? hit : [], lost]) {
      for (let i = 1; i < tones.length; i++) {
        gap = Math.max(gap, Math.abs(tones[i].start - tones[i - 1].stop) * sampleRate);
      }
    }
    await game.waitForTextAt(23, 13, 'PRESS SPACE BAR TO CONTINUE');
    await game.type(' ');
    await game.waitForTextAt(22, 23, kPlayAgain);
    if (puzzle === 1 || puzzle === Math.min(10, count) || puzzle === count) heap.push(await heapMb(game));
    await game.type('yes\r');
    process.stderr.write(`\rpuzzle ${puzzle} of ${count}`);
  }
  process.stderr.write('\n');
  await game.close();
  return { heapFirstMb: heap[0], heapTenthMb: heap[1] ?? heap[0], heapLastMb: heap.at(-1), gapSamples: gap };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// --- the table ---

const session = await launchBrowser();
const runs = [];
const once = {};
try {
  for (let run = 1; run <= options.runs; run++) {
    process.stderr.write(`run ${run} of ${options.runs}\n`);
    runs.push(await oneRun(session, run));
    Object.assign(runs.at(-1), await keptListStart(session, run));
    for (const ratio of [1, 2, 3]) {
      (runs.at(-1).shadeTitleMs ??= {})[ratio] = await shadeTitleMs(session, ratio);
    }
  }
  process.stderr.write('tones after a suspension\n');
  once.latenessAfterSuspensionMs = await latenessAfterSuspension(session);
  process.stderr.write(`${options.puzzles} puzzles\n`);
  Object.assign(once, await puzzlesInARow(session, options.puzzles));
} finally {
  await session.close();
}
const sizes = transferSizes();
const gzipTotal = sizes.reduce((sum, size) => sum + size.gzip, 0);
const shareOf = (pattern) => sizes.filter(({ file }) => pattern.test(file)).reduce((sum, size) => sum + size.gzip, 0);
const serviceWorker = shareOf(/^service_worker\.js$/);
// The screen's text for screen readers (screen_text.js).
const mirror = shareOf(/^screen_text\.js$/);
// The sample verse file the page offers, which the service worker keeps too.
const sample = shareOf(/\.txt$/);

const rows = [
  ['intro hold (ms)', (r) => r.introHoldMs, `${kIntroHoldMs} ± 20`, (v) => Math.abs(v - kIntroHoldMs) <= 20],
  ['first visit: navigation to the title on screen (ms)', (r) => r.loadToTitleMs, '<= 140', (v) => v <= 140],
  ['  of which load to ready (ms)', (r) => r.loadToReadyMs, '', null],
  ['  of which key to title (ms)', (r) => r.keyToTitleMs, '', null],
  [
    'next visit with a kept list of 10,000 verses: navigation to the title on screen (ms)',
    (r) => r.keptListToTitleMs,
    '<= 140',
    (v) => v <= 140,
  ],
  ['  navigation to the count of its verses on the page (ms)', (r) => r.keptListCountMs, '', null],
  ...[1, 2, 3].map((ratio) => [
    `key to a title of shades at ratio ${ratio} (ms)`,
    (r) => r.shadeTitleMs[ratio],
    '<= 50',
    (v) => v <= 50,
  ]),
  ['main-thread CPU at a prompt (%)', (r) => r.idleCpuPercent, '0 (no timer)', (v) => v <= 0.2],
  ['timers fired at a prompt (5 s)', (r) => r.idleTimers, '0', (v) => v === 0],
  ['frames at a prompt at rest (3 s)', (r) => r.restFramesBegun, '<= 12', (v) => v <= 12],
  ['  of which drawn', (r) => r.restFramesDrawn, '', null],
  [
    "the page's renderer and the GPU process's CPU at a prompt at rest (ms per 10 s)",
    (r) => r.restRendererGpuCpuMs,
    '< 30',
    (v) => v < 30,
  ],
  ['audio service CPU at a prompt at rest (ms per 10 s)', (r) => r.restAudioCpuMs, '', null],
  ['main-thread CPU while a tune plays (%)', (r) => r.tuneCpuPercent, '<= 1', (v) => v <= 1],
  ['timers fired while a tune plays (6 s)', (r) => r.tuneTimers, '', null],
  ['typed key to painted echo, median (ms)', (r) => r.echoToPaintMs, `<= ${kFrameMs.toFixed(1)}`, (v) => v <= kFrameMs],
  [
    'typed key to the frame showing it, median (ms)',
    (r) => r.echoToFrameMs,
    `<= ${kFrameMs.toFixed(1)}`,
    (v) => v <= kFrameMs,
  ],
  ['echoes painted before their frame (share)', (r) => r.echoesInTheirFrame, '1', (v) => v === 1],
];
const format = (v) => (Number.isInteger(v) ? String(v) : v.toFixed(2));
const line = (name, median_, target, ok, min = '', max = '') =>
  console.log(`| ${name} | ${min} | ${median_} | ${max} | ${target} | ${ok === null ? '' : ok ? 'ok' : 'MISSED'} |`);
console.log(`| figure | min | median | max | target | verdict |`);
console.log(`|---|---|---|---|---|---|`);
for (const [name, pick, target, ok] of rows) {
  const values = runs.map(pick).filter((v) => v !== null && v !== undefined);
  const [min, max] = [Math.min(...values), Math.max(...values)];
  line(name, format(median(values)), target, ok === null ? null : values.every(ok), format(min), format(max));
}
line(
  'audio context at a prompt at rest',
  [...new Set(runs.map((r) => r.audioAtRest))].join(', '),
  'suspended',
  runs.every((r) => r.audioAtRest === 'suspended'),
);
line(
  'tone lateness after a 4 s suspension (ms)',
  format(once.latenessAfterSuspensionMs),
  '<= 20',
  once.latenessAfterSuspensionMs <= 20,
);
line(
  `largest gap between joined tones, ${options.puzzles} puzzles (samples)`,
  format(once.gapSamples),
  '<= 1',
  once.gapSamples <= 1,
);
const growth = (from) => {
  const percent = (100 * (once.heapLastMb - from)) / from;
  return { percent, text: `${percent >= 0 ? '+' : ''}${percent.toFixed(1)} %` };
};
line(`heap after the first puzzle (MB)`, format(once.heapFirstMb), '', null);
line(`heap after the tenth puzzle (MB)`, format(once.heapTenthMb), '', null);
line(
  `heap after ${options.puzzles} puzzles (MB; against the first)`,
  `${format(once.heapLastMb)} (${growth(once.heapFirstMb).text})`,
  'within 10 %',
  Math.abs(growth(once.heapFirstMb).percent) <= 10,
);
line(
  `  against the tenth`,
  growth(once.heapTenthMb).text,
  'within 10 %',
  Math.abs(growth(once.heapTenthMb).percent) <= 10,
);
line('transfer size, gzip (KB)', (gzipTotal / 1024).toFixed(1), '<= 100', gzipTotal <= 100 * 1024);
line('  of which the service worker (KB)', serviceWorker ? (serviceWorker / 1024).toFixed(1) : 'none', '', null);
line('  of which the text mirror (KB)', mirror ? (mirror / 1024).toFixed(1) : 'pending', '', null);
line('  of which the sample verse file (KB)', sample ? (sample / 1024).toFixed(1) : 'none', '', null);
console.log('');
console.log('| file | bytes | gzip |');
console.log('|---|---|---|');
for (const { file, raw, gzip } of sizes) console.log(`| ${file} | ${raw} | ${gzip} |`);
fs.writeFileSync(options.json, `${JSON.stringify({ runs, once, sizes, gzipTotal }, null, 2)}\n`);
console.log(`\nfigures written to ${options.json}`);
