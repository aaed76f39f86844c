#!/usr/bin/env node
// Measures the browser edition in Debian's headless Chromium, served from
// 127.0.0.1 by the page's own static server, and prints min / median / max
// of each figure over several runs beside its target, then writes every
// figure as JSON. See bench/web/README.md.
//
//   node bench/web/run-web-benchmarks.mjs [--runs N] [--json OUT] [--root BUILT_PAGE]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { runs: 3, json: path.join(here, 'results.json'), root: null };
for (let i = 2; i < process.argv.length; i += 2) {
  const [name, value] = [process.argv[i], process.argv[i + 1]];
  if (name === '--runs') options.runs = Number(value);
  else if (name === '--json') options.json = value;
  else if (name === '--root') options.root = value;
  else {
    console.error('usage: run-web-benchmarks.mjs [--runs N] [--json OUT] [--root BUILT_PAGE]');
    process.exit(2);
  }
}
if (options.root) process.env.HIDDENVERSE_WEB_ROOT = path.resolve(options.root);
const { GamePage, kTuneWait, launchBrowser, webRoot } = await import('../../tests/web/support/browser.mjs');

const kLevelPrompt = 'SELECT LEVEL (1, 2 OR 3): ';
const kIntroHoldMs = 9937.5;
const kFrameMs = 1000 / 60;

// --- one figure at a time ---

// The page's files and what they weigh, raw and with gzip.
function transferSizes() {
  const files = fs
    .readdirSync(webRoot)
    .filter((file) => /\.(html|css|js|wasm|TXT)$/.test(file))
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
  // The window itself: a wait of the benchmark, not of the page.
  await new Promise((resolve) => setTimeout(resolve, ms));
  const busy = (await taskSeconds()) - before;
  const elapsed = (Date.now() - started) / 1000;
  const trace = JSON.parse(Buffer.from(await game.page.tracing.stop()).toString('utf8'));
  await client.detach();
  const timers = trace.traceEvents.filter((event) => event.name === 'TimerFire').length;
  return { cpuPercent: (100 * busy) / elapsed, timers };
}

// One run: load to title, the intro hold, CPU while the tune plays and at
// the prompt, and the echo of typed keys.
async function oneRun(session, run) {
  const game = await GamePage.open(session, `bench-${run}`);
  await game.page.setCacheEnabled(false);
  await game.page.reload({ waitUntil: 'domcontentloaded' });
  await game.page.evaluate(() => window.hiddenverse.ready);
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

  // At the prompt, nothing sounding: 5 s.
  const idleWork = await mainThreadWork(game, 5000);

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
    const paintsBefore = (await game.hook('paints')).length;
    await game.press(i % 2 === 0 ? 'a' : 'Backspace');
    await game.waitFor(
      (n) => window.hiddenverse.paints().length > n && window.benchKeys.at(-1)?.frame !== null,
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
  await game.page.close();
  return {
    loadToReadyMs: readyMs,
    loadToTitleMs: titleMs,
    keyToTitleMs: pressMs === null ? null : titleMs - pressMs,
    introHoldMs: holdMs,
    tuneCpuPercent: tuneWork.cpuPercent,
    tuneTimers: tuneWork.timers,
    idleCpuPercent: idleWork.cpuPercent,
    idleTimers: idleWork.timers,
    echoToPaintMs: median(echoes.map((e) => e.toPaint)),
    echoToFrameMs: median(echoes.map((e) => e.toFrame)),
    echoesInTheirFrame: echoes.filter((e) => e.paintBeforeFrame).length / echoes.length,
  };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// --- the table ---

const session = await launchBrowser();
const runs = [];
try {
  for (let run = 1; run <= options.runs; run++) {
    process.stderr.write(`run ${run} of ${options.runs}\n`);
    runs.push(await oneRun(session, run));
  }
} finally {
  await session.close();
}
const sizes = transferSizes();
const gzipTotal = sizes.reduce((sum, size) => sum + size.gzip, 0);

const rows = [
  ['intro hold (ms)', (r) => r.introHoldMs, `${kIntroHoldMs} ± 20`, (v) => Math.abs(v - kIntroHoldMs) <= 20],
  ['page load to title on screen (ms)', (r) => r.loadToTitleMs, '<= 300', (v) => v <= 300],
  ['  of which load to ready (ms)', (r) => r.loadToReadyMs, '', null],
  ['  of which key to title (ms)', (r) => r.keyToTitleMs, '', null],
  ['main-thread CPU at a prompt (%)', (r) => r.idleCpuPercent, '0 (no timer)', (v) => v <= 0.2],
  ['timers fired at a prompt (5 s)', (r) => r.idleTimers, '0', (v) => v === 0],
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
console.log(`| figure | min | median | max | target | verdict |`);
console.log(`|---|---|---|---|---|---|`);
for (const [name, pick, target, ok] of rows) {
  const values = runs.map(pick).filter((v) => v !== null);
  const [min, max] = [Math.min(...values), Math.max(...values)];
  const verdict = ok === null ? '' : values.every(ok) ? 'ok' : 'MISSED';
  console.log(`| ${name} | ${format(min)} | ${format(median(values))} | ${format(max)} | ${target} | ${verdict} |`);
}
console.log(
  `| transfer size, gzip (KB) | | ${(gzipTotal / 1024).toFixed(1)} | | <= 250 | ${gzipTotal <= 250 * 1024 ? 'ok' : 'MISSED'} |`,
);
console.log('');
console.log('| file | bytes | gzip |');
console.log('|---|---|---|');
for (const { file, raw, gzip } of sizes) console.log(`| ${file} | ${raw} | ${gzip} |`);
fs.writeFileSync(options.json, `${JSON.stringify({ runs, sizes, gzipTotal }, null, 2)}\n`);
console.log(`\nfigures written to ${options.json}`);
