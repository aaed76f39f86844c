// The player's own verses on the page, in headless Chromium: a verse file
// chosen through the picker plays a whole puzzle with accented letters; a
// file with faults shows the program's list of them and is not played, nor
// one too large; the list is kept for the next visit, and the built-in
// verses are a button away; a list the address names is fetched from
// beside the page, and a missing or refused one says why.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { startServer } from '../../src/web/serve.mjs';
import { GamePage, kTuneWait, launchBrowser, webRoot } from './support/browser.mjs';
import { boardRow, maskOf } from './support/catalogue.mjs';
import { kActionPrompt, kLevelPrompt } from './support/play.mjs';

// A one-verse file, so that the board hides a known verse: É and é to
// uncover together, letters that have no other case, the reference's accent.
const kVerse = {
  reference: 'Salmos 118:24',
  line1: 'Éste es el día que hizo Jehová',
  line2: 'Nos gozaremos y alegrarémonos en él',
};
const kOneVerse = `# One verse, for the page's tests\r\n${kVerse.reference} | ${kVerse.line1} | ${kVerse.line2}\r\n`;
// Two faults and a good line, and the program's words for them (columns
// are counted from the start of the line, as an editor shows them).
const kFaulty =
  'Juan 3:16 | Porque de tal manera amó Dios al mundo, que\nJuan 11:35 | Y lloró Jesús\nMateo 5:8 | Bienaventurados  los\n';
const kFaultLines = [
  'faulty.txt:1: line 1 of the verse holds "," at column 51, not a letter, blank or apostrophe',
  'faulty.txt:3: line 1 of the verse has two blanks in a row at column 28',
];

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'hv-verses-'));
const files = {
  'one-verse.txt': kOneVerse,
  'faulty.txt': kFaulty,
  // 22 faults: the first 20 listed, then how many more.
  'many-faults.txt': Array.from({ length: 22 }, (_, i) => `Verse ${i + 1} | line ${i + 1}\n`).join(''),
};
for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), text);
fs.writeFileSync(path.join(folder, 'too-large.txt'), Buffer.alloc(4 * 1024 * 1024 + 1, 'a'));

let session;
let server;
let site; // { browser, url } of the page served with the lists beside it
before(async () => {
  const page = path.join(folder, 'page');
  fs.cpSync(webRoot, page, { recursive: true });
  for (const name of [...Object.keys(files), 'too-large.txt'])
    fs.copyFileSync(path.join(folder, name), path.join(page, name));
  session = await launchBrowser();
  let url;
  ({ server, url } = await startServer(page));
  site = { browser: session.browser, url };
});
after(async () => {
  await session?.close();
  server?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

// The page's words for the verses in use, and what went wrong.
const said = (game) => game.page.$eval('#verses-now', (now) => now.textContent);
// The problem shown under the controls: its words and faults, or null.
const problem = (game) =>
  game.page.$eval('#verse-problem', (section) =>
    section.hidden
      ? null
      : {
          words: section.querySelector('p').textContent,
          faults: [...section.querySelectorAll('li')].map((item) => item.textContent),
        },
  );

// Chooses `file` of the fixtures through the picker: by its label, clicked
// as with a mouse, or with the keyboard alone (Alt+S to the controls, Tab
// past the two before it, Enter on the picker).
async function choose(game, file, { keyboard = false } = {}) {
  const chooser = game.page.waitForFileChooser();
  if (keyboard) {
    await game.chord('Alt', 's');
    await game.press('Tab');
    await game.press('Tab');
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'verse-file');
    await game.press('Enter');
  } else {
    await game.page.click('label[for="verse-file"]');
  }
  await (await chooser).accept([path.join(folder, file)]);
}

// Drops `file` of the fixtures on the page, as a file dragged there.
async function drop(game, file) {
  const text = fs.readFileSync(path.join(folder, file), 'latin1');
  await game.page.evaluate(
    (name, latin1) => {
      const data = new DataTransfer();
      data.items.add(new File([Uint8Array.from(latin1, (c) => c.charCodeAt(0))], name, { type: 'text/plain' }));
      document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
    },
    file,
    text,
  );
}

// Waits until the page says `words` of the verses.
function waitForSaid(game, words) {
  return game.waitFor((w) => document.getElementById('verses-now').textContent === w, `"${words}"`, undefined, words);
}

// The board row of a verse line with `shown` uncovered.
const uncovered = (line, shown) => [...line].map((c) => (shown.includes(c) || c === ' ' ? c : '-')).join('');

test('a verse file chosen through the picker plays a whole puzzle with accented letters', async (t) => {
  const game = await GamePage.open(site, 'verses-picker');
  await choose(game, 'one-verse.txt');
  await waitForSaid(game, 'Verses: one-verse.txt, 1 verse.');
  assert.deepEqual(await game.hook('verses'), { name: 'one-verse.txt', count: 1 });
  assert.equal(await game.page.$eval('#builtin-verses', (button) => button.hidden), false);
  // The next key starts the game, with the chosen verses.
  assert.equal(await game.page.evaluate(() => document.activeElement.id), 'typing');
  await game.start();
  assert.equal(await game.page.$eval('#verse-file', (picker) => picker.disabled), true, 'closed during a game');
  await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
  await game.type('1\r');
  await game.waitForTextAt(20, 28, kActionPrompt);

  await t.test('the board hides the file’s verse', async () => {
    const screen = await game.screenText();
    assert.equal(boardRow(screen, 13), maskOf(kVerse.line1));
    assert.equal(boardRow(screen, 14), maskOf(kVerse.line2));
  });

  await t.test('é typed on the page uncovers É and é, at the vowel charge', async () => {
    await game.type('a\r');
    await game.waitForTextAt(18, 28, 'ENTER YOUR SELECTION: ');
    await game.type('é\r');
    await game.waitForTextAt(20, 28, "CORRECT! THERE ARE  3  É'S.");
    const screen = await game.screenText();
    assert.equal(boardRow(screen, 13), uncovered(kVerse.line1, 'éÉ'));
    assert.equal(boardRow(screen, 14), uncovered(kVerse.line2, 'éÉ'));
    assert.equal(screen[5].substring(66, 69), ' 1 ', 'an accented vowel costs the vowel charge');
    await game.waitForTextAt(22, 28, 'PRESS SPACE BAR TO CONTINUE');
    await game.type(' ');
    await game.waitForTextAt(20, 28, kActionPrompt);
  });

  await t.test('the verse guessed in the other case wins and shows its reference', async () => {
    await game.type('b\r');
    await game.waitForTextAt(18, 4, 'LINE 1: ');
    await game.type('éSTE ES EL día QUE HIZO jehová\r');
    await game.waitForTextAt(19, 4, 'LINE 2: ');
    await game.type('NOS GOZAREMOS Y ALEGRARÉMONOS EN ÉL\r');
    await game.waitForText('CONGRATULATIONS! YOU GOT IT!');
    const screen = await game.screenText();
    assert.equal(boardRow(screen, 13), kVerse.line1);
    assert.equal(boardRow(screen, 14), kVerse.line2);
    assert.equal(boardRow(screen, 16), kVerse.reference);
    await game.screenshot('won');
  });

  await t.test('once the game has ended the choice opens again', async () => {
    await game.type('x');
    await game.waitForTextAt(22, 23, 'WOULD YOU LIKE TO PLAY AGAIN? ', kTuneWait);
    await game.type('no\r');
    await game.waitForEnd();
    assert.equal(await game.page.$eval('#verse-file', (picker) => picker.disabled), false);
    assert.deepEqual(game.errors, []);
  });
});

test('a file with faults shows their list and is not played; nor one too large', async () => {
  const game = await GamePage.open(site, 'verses-faults');
  const kMend = 'Nothing is played from a file with a fault. Mend these and choose it again:';
  // [what, how it is chosen, the file, the words, the problem's words, its faults]
  const table = [
    [
      'two faults, through the picker from the keyboard',
      (file) => choose(game, file, { keyboard: true }),
      'faulty.txt',
      'Verses: built-in. faulty.txt cannot be played: it has 2 faults.',
      kMend,
      kFaultLines,
    ],
    [
      '22 faults, dropped on the page: the first 20, then how many more',
      (file) => drop(game, file),
      'many-faults.txt',
      'Verses: built-in. many-faults.txt cannot be played: it has 22 faults.',
      kMend,
      (faults) =>
        faults.length === 21 &&
        faults[0] ===
          'many-faults.txt:1: line 1 of the verse holds "1" at column 16, not a letter, blank or apostrophe' &&
        faults[20] === 'and 2 more',
    ],
    [
      'a file over 4 MiB',
      (file) => choose(game, file),
      'too-large.txt',
      'Verses: built-in. too-large.txt could not be loaded.',
      'the file has 4194305 bytes; at most 4 MiB (4194304 bytes) fit.',
      [],
    ],
  ];
  for (const [what, chooseIt, file, words, problemWords, faults] of table) {
    await chooseIt(file);
    await waitForSaid(game, words);
    const shown = await problem(game);
    assert.equal(shown.words, problemWords, what);
    if (typeof faults === 'function') assert.ok(faults(shown.faults), `${what}:\n${shown.faults.join('\n')}`);
    else assert.deepEqual(shown.faults, faults, what);
    // The problem has the focus, and a screen reader names it by what went
    // wrong and describes it by what to do; the page still plays the built-in verses.
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'verse-problem', what);
    const node = await game.page.accessibility.snapshot({ root: await game.page.$('#verse-problem') });
    assert.deepEqual([node.role, node.name, node.description, node.focused], ['region', words, problemWords, true]);
    assert.equal(await game.hook('verses'), null, what);
    await game.screenshot(file.replace('.txt', ''));
  }
  // A good file then puts the problem away.
  await drop(game, 'one-verse.txt');
  await waitForSaid(game, 'Verses: one-verse.txt, 1 verse.');
  assert.equal(await problem(game), null);
  assert.deepEqual(game.errors, []);
});

test('the list is kept for the next visit, and the built-in verses are a button away', async (t) => {
  const game = await GamePage.open(site, 'verses-kept');
  const { page } = game;
  await choose(game, 'one-verse.txt');
  await waitForSaid(game, 'Verses: one-verse.txt, 1 verse.');

  await t.test('the next visit plays the list kept', async () => {
    await page.reload({ waitUntil: 'load' });
    await waitForSaid(game, 'Verses: one-verse.txt, 1 verse, kept from your last visit.');
    await game.start();
    await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
    await game.type('1\r');
    await game.waitForTextAt(20, 28, kActionPrompt);
    assert.equal(boardRow(await game.screenText(), 13), maskOf(kVerse.line1));
    // F1 ends the game once the answer is entered, and the choice opens again.
    await game.press('F1');
    await game.type('a\r');
    await game.waitForEnd();
  });

  await t.test('"Built-in verses" goes back to them, for this visit and the next', async () => {
    await page.click('#builtin-verses');
    await waitForSaid(game, 'Verses: built-in.');
    assert.equal(await game.hook('verses'), null);
    assert.equal(await page.$eval('#builtin-verses', (button) => button.hidden), true);
    await page.reload({ waitUntil: 'load' });
    await page.evaluate(() => window.hiddenverse.ready);
    assert.equal(await said(game), 'Verses: built-in.');
    assert.equal(await game.hook('verses'), null);
  });
  assert.deepEqual(game.errors, []);
});

test('the address names a list beside the page; a missing or refused one says why', async () => {
  // [the address's query, the words, the list in use, the problem's words]
  const table = [
    ['?verses=one-verse.txt', 'Verses: one-verse.txt, 1 verse.', { name: 'one-verse.txt', count: 1 }, null],
    [
      '?verses=missing.txt',
      'Verses: built-in. missing.txt could not be loaded.',
      null,
      'the server answered 404 Not Found.',
    ],
    [
      '?verses=faulty.txt',
      'Verses: built-in. faulty.txt cannot be played: it has 2 faults.',
      null,
      'Nothing is played from a file with a fault. Mend these and choose it again:',
    ],
    [
      '?verses=..%2Fone-verse.txt',
      'Verses: built-in. The address names a verse list the page does not load: “../one-verse.txt”.',
      null,
      'A list is named by its file name alone, for a file beside the page ending in .txt, as in ?\u2060verses=week-3.txt.',
    ],
    [
      `?verses=${encodeURIComponent(`${site.url}one-verse.txt`)}`,
      `Verses: built-in. The address names a verse list the page does not load: “${site.url}one-verse.txt”.`,
      null,
      'A list is named by its file name alone, for a file beside the page ending in .txt, as in ?\u2060verses=week-3.txt.',
    ],
  ];
  for (const [query, words, inUse, problemWords] of table) {
    const context = await site.browser.createBrowserContext();
    const page = await context.newPage();
    const game = new GamePage(page, `verses-address-${inUse ? 'good' : 'bad'}`);
    const fetched = [];
    page.on('request', (request) => fetched.push(new URL(request.url()).pathname));
    await page.goto(`${site.url}${query}`, { waitUntil: 'load' });
    await waitForSaid(game, words);
    assert.deepEqual(await game.hook('verses'), inUse, query);
    assert.equal((await problem(game))?.words ?? null, problemWords, query);
    // The focus stays in the game: the page was not asked by the player.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing', query);
    if (query.includes('..')) assert.ok(!fetched.some((file) => file.endsWith('one-verse.txt')), query);
    assert.deepEqual(game.errors, [], query);
    await context.close();
  }
});
