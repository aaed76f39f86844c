// The browser edition played as a player plays it, in headless Chromium: the
// title and the intro tune's hold, the level screen, F1 at a prompt, the
// button that starts a fresh instance, whole puzzles won and lost, and the
// break key. The screen is read through the page's read-only hook.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { GamePage, kTuneWait, launchBrowser, repository } from './support/browser.mjs';
import { boardRow, candidates } from './support/catalogue.mjs';

const kLevelPrompt = 'SELECT LEVEL (1, 2 OR 3): ';
const kActionPrompt = 'SELECT ACTION: ';
const kPlayAgain = 'WOULD YOU LIKE TO PLAY AGAIN? ';
const kWon = 'CONGRATULATIONS! YOU GOT IT!  PRESS SPACE BAR TO CONTINUE.';
const kWrong = 'SORRY, WRONG ANSWER.';
// The intro tune holds the game until the end of the tone of its
// second-to-last note, less the last player step (1 ms), plus 1 ns: the
// deadline the program asks for, to the nanosecond, after the tune's first tone.
const kIntroDeadlineNs = 9_936_500_001;
const kWinDeadlineNs = 10_936_500_001;

let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

// The first 22 lines of the title file, as the screen shows them.
function titleRows() {
  const lines = fs.readFileSync(path.join(repository, 'HMX.TXT'), 'latin1').split(/\r\n?/);
  return lines.slice(0, 22).map((line) => line.padEnd(80, ' '));
}

// Starts the game and waits for the level prompt.
async function openAtLevelPrompt(name) {
  const game = await GamePage.open(session, name);
  await game.start();
  await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
  return game;
}

test('the title, the intro hold, the level screen, F1 at a prompt and a fresh start', async (t) => {
  const game = await GamePage.open(session, 'title');

  await t.test('the page opens with its start overlay and the screen focused', async () => {
    assert.equal(
      await game.page.$eval('#overlay', (overlay) => !overlay.hidden && overlay.textContent),
      'press a key or click to play',
    );
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'screen');
    assert.equal((await game.hook('state')).started, false);
    await game.screenshot('overlay');
    await game.start();
    assert.equal(await game.page.$eval('#overlay', (overlay) => overlay.hidden), true);
  });

  await t.test('the title file fills rows 1 to 22 while the intro tune plays', async () => {
    await game.waitForTextAt(2, 31, 'H I D D E N   V E R S E');
    const screen = await game.screenText();
    assert.deepEqual(screen.slice(0, 22), titleRows());
    assert.deepEqual(screen.slice(22), [' '.repeat(80), ' '.repeat(80), ' '.repeat(80)]);
    assert.equal((await game.cursor()).visible, false);
    await game.screenshot('title');
  });

  await t.test(
    'the program holds for the intro tune until its exact deadline, then shows the level screen',
    async () => {
      await game.waitFor(() => window.hiddenverse.tones().length >= 20, 'the intro tune scheduled');
      const firstTone = (await game.hook('tones'))[0];
      const deadlines = (await game.hook('waits')).map((wait) => wait.deadlineNs).filter((d) => d !== null);
      assert.ok(deadlines.length >= 1, 'a timed wait');
      assert.equal(deadlines[0] - firstTone.startNs, kIntroDeadlineNs);

      await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
      const screen = await game.screenText();
      assert.equal(screen[11].substring(21, 60), '1. NOVICE     2. ADVANCED     3. EXPERT');
      assert.equal(screen.filter((row) => row.trim() !== '').length, 2, screen.join('\n'));
      assert.deepEqual(await game.cursor(), { row: 14, column: 52, visible: true, insert: false });

      // The title stays until the level screen replaces it; the hold, as the
      // page saw it, within a wide window (its 20 ms figure is a benchmark's).
      const paints = await game.hook('paints');
      const level = paints.findIndex((paint) => paint.rows[13].includes(kLevelPrompt));
      assert.ok(level > 0);
      assert.deepEqual(paints[level - 1].rows.slice(0, 22), titleRows());
      const hold = (paints[level].at - firstTone.startNs / 1e6) / 1000;
      assert.ok(hold >= kIntroDeadlineNs / 1e9 && hold < 11.5, `hold ${hold} s`);
      await game.screenshot('level');
    },
  );

  await t.test('F1 at the level prompt ends the game once the answer is entered', async () => {
    await game.press('F1');
    await game.type('1');
    await game.waitForTextAt(14, 52, '1');
    assert.equal((await game.row(14)).trimEnd(), `${' '.repeat(25)}${kLevelPrompt}1`);
    assert.equal((await game.hook('state')).ended, null);
    await game.press('Enter');
    assert.deepEqual(await game.waitForEnd(), { status: 0, message: '' });
    assert.ok(
      (await game.screenText()).every((row) => row === ' '.repeat(80)),
      'a cleared screen',
    );
    assert.equal(await game.page.$eval('#again', (button) => !button.hidden), true);
    await game.screenshot('ended');
  });

  await t.test('the start-again button runs a fresh instance of the program', async () => {
    const tonesBefore = (await game.hook('tones')).length;
    await game.page.click('#again');
    await game.waitFor(() => window.hiddenverse.state().running, 'a fresh instance');
    await game.waitForTextAt(2, 31, 'H I D D E N   V E R S E');
    assert.equal(await game.page.$eval('#again', (button) => button.hidden), true);
    await game.waitFor((n) => window.hiddenverse.tones().length >= n + 20, 'the intro tune again', 10_000, tonesBefore);
    await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
    assert.deepEqual(game.errors, []);
  });
});

// Types a guess at the action menu, in one or two lines as the verse asks.
async function guess(game, line1, line2, twoLines) {
  await game.type('b\r');
  if (twoLines) {
    await game.waitForTextAt(18, 4, 'LINE 1: ');
    await game.type(`${line1}\r`);
    await game.waitForTextAt(19, 4, 'LINE 2: ');
    await game.type(`${line2}\r`);
  } else {
    await game.waitForTextAt(18, 1, 'ENTER GUESS: ');
    await game.type(`${line1}\r`);
  }
}

test('a puzzle won, one lost, and no to another', async (t) => {
  const game = await openAtLevelPrompt('puzzles');

  await t.test('a puzzle won at NOVICE, the verse found from its dashes', async () => {
    await game.type('1\r');
    await game.waitForTextAt(20, 28, kActionPrompt);
    const verses = candidates(await game.screenText());
    assert.ok(verses.length >= 1 && verses.length <= 6, `${verses.length} candidates`);
    await game.screenshot('board');
    let won = null;
    for (const verse of verses) {
      await guess(game, verse.line1.toUpperCase(), verse.line2, verse.line2 !== '');
      if ((await game.waitForEither([kWon, kWrong])) === 0) {
        won = verse;
        break;
      }
      await game.waitForTextAt(22, 36, 'PRESS SPACE BAR TO CONTINUE');
      await game.type(' ');
      await game.waitForTextAt(20, 28, kActionPrompt);
    }
    assert.ok(won, 'one of the candidates is the verse');
    const screen = await game.screenText();
    assert.equal(boardRow(screen, 13), won.line1);
    assert.equal(boardRow(screen, 14), won.line2);
    assert.equal(boardRow(screen, 16), won.reference);
    await game.screenshot('won');

    // The win tune holds the game to its exact deadline; then any key goes on.
    await game.waitFor(() => window.hiddenverse.tones().at(-20)?.hz === 1175, 'the win tune scheduled');
    const winTone = (await game.hook('tones')).at(-20);
    const deadlines = (await game.hook('waits')).map((wait) => wait.deadlineNs);
    assert.ok(deadlines.includes(winTone.startNs + kWinDeadlineNs), 'the win tune deadline');
    await game.type('x');
    await game.waitForTextAt(22, 23, kPlayAgain, kTuneWait);
    await game.type('yes\r');
  });

  await t.test('a puzzle lost at EXPERT after three wrong guesses', async () => {
    await game.waitForTextAt(14, 26, kLevelPrompt);
    await game.type('3\r');
    await game.waitForTextAt(20, 28, kActionPrompt);
    assert.equal((await game.row(6)).substring(66, 69), ' 0 ');
    const hidden = candidates(await game.screenText());
    assert.ok(hidden.length >= 1);
    const twoLines = hidden[0].line2 !== '';
    for (let wrong = 1; wrong <= 3; wrong++) {
      await guess(game, 'not the verse', 'nor this', twoLines);
      await game.waitForTextAt(6, 67, ` ${wrong} `);
      if (wrong < 3) {
        await game.waitForTextAt(22, 36, 'PRESS SPACE BAR TO CONTINUE');
        await game.type(' ');
        await game.waitForTextAt(20, 28, kActionPrompt);
      }
    }
    await game.waitForTextAt(22, 13, 'THAT WAS YOUR LAST CHANCE. BETTER LUCK NEXT TIME.');
    await game.waitForTextAt(23, 13, 'PRESS SPACE BAR TO CONTINUE');
    const screen = await game.screenText();
    assert.ok(
      hidden.some((verse) => boardRow(screen, 13) === verse.line1),
      screen.join('\n'),
    );
    // The lost puzzle's two low tones.
    assert.deepEqual(
      (await game.hook('tones')).slice(-2).map((tone) => tone.hz),
      [75, 39],
    );
    await game.screenshot('lost');
    await game.type(' ');
    await game.waitForTextAt(22, 23, kPlayAgain);
  });

  await t.test('no to another puzzle ends the game on a cleared screen', async () => {
    await game.type('no\r');
    assert.deepEqual(await game.waitForEnd(), { status: 0, message: '' });
    assert.ok((await game.screenText()).every((row) => row === ' '.repeat(80)));
    assert.deepEqual(game.errors, []);
  });
});

test('the break key ends the game with its own final screen', async () => {
  const game = await openAtLevelPrompt('break');
  await game.type('2');
  await game.chord('Control', 'c');
  await game.waitForTextAt(15, 1, 'Hit any key to return to system');
  const screen = await game.screenText();
  assert.equal(screen[13].substring(51, 59), '2*Break*');
  assert.equal((await game.hook('state')).ended, null, 'the report waits for a key');
  await game.screenshot('break');
  await game.waitFor(() => {
    const w = window.hiddenverse.waits().at(-1);
    return w && w.deadlineNs === null && w.wokeAt === null;
  }, 'the key wait of the report');
  await game.type('q');
  assert.deepEqual(await game.waitForEnd(), { status: 130, message: 'break' });
  assert.equal((await game.row(15)).trimEnd(), 'Hit any key to return to system');
  assert.equal(await game.page.$eval('#status', (status) => status.textContent), 'break (status 130)');
});

test('without its title file the program shows its fatal report', async () => {
  const page = await session.browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().endsWith('/HMX.TXT')) request.respond({ status: 404, body: 'not found' });
    else request.continue();
  });
  await page.goto(session.url, { waitUntil: 'load' });
  await page.evaluate(() => window.hiddenverse.ready);
  const game = new GamePage(page, 'no-title');
  await game.start();
  await game.waitForTextAt(4, 1, 'Hit any key to return to system');
  assert.equal((await game.row(2)).trimEnd(), 'File not found in openInputFile');
  await game.screenshot('fatal');
  await game.waitFor(() => window.hiddenverse.waits().at(-1)?.deadlineNs === null, 'the key wait of the report');
  await game.type('x');
  assert.deepEqual(await game.waitForEnd(), { status: 1, message: 'HMX.TXT: File not found' });
  assert.equal(await page.$eval('#status', (status) => status.textContent), 'HMX.TXT: File not found (status 1)');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
});
