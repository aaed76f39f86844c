// The line editor in the browser: each editing key through the page's key
// table to the program and back as the painted answer and cursor, the
// answer rejected and asked again, and refused keys ringing the bell.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { GamePage, kTuneWait, launchBrowser } from './support/browser.mjs';

const kLevelPrompt = 'SELECT LEVEL (1, 2 OR 3): ';

let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

// Sends one key press with a key the test keyboard lacks (a character
// outside ASCII), as the browser's input does, through the DevTools protocol.
async function pressCharacter(game, character, code) {
  const client = await game.page.createCDPSession();
  await client.send('Input.dispatchKeyEvent', { type: 'keyDown', key: character, text: character, code });
  await client.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character, code });
  await client.detach();
}

test('the line editor keys at the level prompt', async (t) => {
  const game = await GamePage.open(session, 'editor');
  await game.start();
  await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
  // The answer starts at row 14, column 52, where the prompt ends.
  const start = 52;

  // Waits until the answer shows as `text` with the cursor `at` characters
  // into it, in insert mode or not.
  async function expectAnswer(step, text, at, insert = false) {
    await t.test(step, async () => {
      const column = start + at;
      await game.waitFor(
        (s, txt, col) => {
          const row = window.hiddenverse.screenText()[13].substring(s - 1);
          const cursor = window.hiddenverse.cursor();
          return row === txt.padEnd(81 - s, ' ') && cursor.row === 14 && cursor.column === col;
        },
        `the answer "${text}" with the cursor at column ${column}`,
        undefined,
        start,
        text,
        column,
      );
      assert.deepEqual(await game.cursor(), { row: 14, column, visible: true, insert });
    });
  }

  await game.type('one two three');
  await expectAnswer('characters are written and echoed', 'one two three', 13);
  await t.test('a typed character redraws its own cell alone', async () => {
    await game.type('s');
    await game.waitForTextAt(14, start + 13, 's');
    assert.equal((await game.hook('paints')).at(-1).drawn, 1);
    await game.press('Backspace');
  });
  await expectAnswer('Backspace at the end erases the last character', 'one two three', 13);
  await game.chord('Control', 'ArrowLeft');
  await expectAnswer('Ctrl-Left moves to the start of the word', 'one two three', 8);
  await game.chord('Control', 'ArrowLeft');
  await expectAnswer('Ctrl-Left again, to the word before', 'one two three', 4);
  await game.chord('Control', 'ArrowRight');
  await expectAnswer('Ctrl-Right moves to the next word', 'one two three', 8);
  await game.press('ArrowLeft');
  await expectAnswer('Left moves one character back', 'one two three', 7);
  await game.press('ArrowRight');
  await expectAnswer('Right moves one character on', 'one two three', 8);
  await game.type('X');
  await expectAnswer('a character overwrites in the starting mode', 'one two Xhree', 9);
  await game.press('Insert');
  await game.type('Y');
  await expectAnswer('Insert switches to inserting, with the other cursor shape', 'one two XYhree', 10, true);
  await game.press('Home');
  await expectAnswer('Home moves to the start and ends insert mode', 'one two XYhree', 0);
  await game.press('Delete');
  await expectAnswer('Delete erases the character at the cursor', 'ne two XYhree', 0);
  await game.press('End');
  await expectAnswer('End moves past the last character', 'ne two XYhree', 13);
  await game.press('Backspace');
  await expectAnswer('Backspace erases the character before the cursor', 'ne two XYhre', 12);
  await game.press('Home');
  await game.chord('Control', 'ArrowRight');
  await game.chord('Control', 'End');
  await expectAnswer('Ctrl-End erases to the end', 'ne ', 3);
  await game.press('Tab');
  await expectAnswer('Tab writes blanks to the next multiple of eight', 'ne      ', 8);
  await pressCharacter(game, 'é', 'Digit2');
  await expectAnswer('a character of code page 437 is taken and shown as its glyph', 'ne      é', 9);
  await game.press('Escape');
  await expectAnswer('Esc erases the whole answer', '', 0);

  await t.test('refused keys ring the bell and leave the answer', async () => {
    const bells = async () => [(await game.hook('bells')).length, (await game.hook('toneBells')).length];
    const [bellsBefore] = await bells();
    await game.type('ab');
    await pressCharacter(game, '€', 'KeyE');
    await game.waitFor((n) => window.hiddenverse.bells().length === n + 1, 'the bell for €', undefined, bellsBefore);
    await game.press('ArrowUp');
    await game.waitFor((n) => window.hiddenverse.bells().length === n + 2, 'the bell for Up', undefined, bellsBefore);
    await game.chord('Control', 'a');
    await game.waitFor(
      (n) => window.hiddenverse.bells().length === n + 3,
      'the bell for Ctrl-A',
      undefined,
      bellsBefore,
    );
    const [bellsAfter, toneBells] = await bells();
    assert.equal(bellsAfter, bellsBefore + 3);
    // Each bell sounded as a short tone.
    assert.equal(toneBells, bellsAfter);
    assert.equal((await game.row(14)).substring(start - 1).trimEnd(), 'ab');
    assert.equal((await game.hook('tones')).length, 20, 'no tone but the intro tune and the bells');
    await game.press('Escape');
  });

  await t.test('a rejected answer is asked for again below it', async () => {
    await game.type('two\r');
    await game.waitForTextAt(16, 1, 'Redo from start');
    await game.waitForTextAt(17, 1, kLevelPrompt);
    assert.equal((await game.row(14)).trimEnd(), `${' '.repeat(25)}${kLevelPrompt}two`);
    assert.deepEqual(await game.cursor(), { row: 17, column: 27, visible: true, insert: false });
  });

  await t.test('the grid keeps 80 by 25 whole cells, the largest that fit, at any size', async () => {
    const screenBefore = await game.screenText();
    for (const [width, height, deviceScaleFactor] of [
      [1200, 900, 1],
      [1000, 600, 1],
      [700, 1000, 1.5],
      [333, 250, 2],
    ]) {
      await game.page.setViewport({ width, height, deviceScaleFactor });
      // The page fits the grid on the window's resize event.
      await game.waitFor(
        (w, r) => {
          const g = window.hiddenverse.geometry();
          return window.innerWidth === w && g.ratio === r && g.width <= window.innerWidth * r;
        },
        `the grid fitted to a window ${width} wide`,
        undefined,
        width,
        deviceScaleFactor,
      );
      const { geometry, bar } = await game.page.evaluate(() => ({
        geometry: window.hiddenverse.geometry(),
        bar: document.getElementById('bar').offsetHeight,
      }));
      const size = `${width}x${height}@${deviceScaleFactor}`;
      assert.equal(geometry.width, 80 * geometry.cellWidth, size);
      assert.equal(geometry.height, 25 * geometry.cellHeight, size);
      assert.equal(geometry.cellHeight, 2 * geometry.cellWidth, size);
      const room = [width * deviceScaleFactor, (height - bar) * deviceScaleFactor];
      assert.ok(geometry.width <= room[0] && geometry.height <= room[1], `${size} fits`);
      const larger = geometry.cellWidth + 1;
      assert.ok(80 * larger > room[0] || 50 * larger > room[1], `${size}: the largest cell`);
    }
    await game.screenshot('small');
    assert.deepEqual(await game.screenText(), screenBefore);
    await game.page.setViewport({ width: 1200, height: 900, deviceScaleFactor: 1 });
  });

  await t.test('keypad Enter ends the answer as Enter does', async () => {
    await game.type('2');
    await game.press('NumpadEnter');
    await game.waitForTextAt(20, 28, 'SELECT ACTION: ');
    await game.screenshot('board');
    assert.deepEqual(game.errors, []);
  });
});
