// The game as a screen reader and a keyboard-only player meet it, in
// headless Chromium: the accessibility tree at each prompt of a puzzle holds
// the prompt and the board, the live region says what a letter turn, a
// wrong guess and the lost puzzle did, the typed answer is read as typed;
// the focus shows, Alt+S goes to the page's controls and back, and keys on a
// control act on it, before the start as well, never reaching the game.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { GamePage, kTuneWait, launchBrowser } from './support/browser.mjs';
import { candidates } from './support/catalogue.mjs';

const kLevelPrompt = 'SELECT LEVEL (1, 2 OR 3): ';

let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

// The texts of the accessibility tree under the element `selector`, in order.
async function texts(page, selector) {
  const root = await page.$(selector);
  const snapshot = await page.accessibility.snapshot({ root, interestingOnly: false });
  const found = [];
  (function walk(node) {
    if (node.role === 'StaticText' && node.name.trim() !== '') found.push(node.name);
    for (const child of node.children ?? []) walk(child);
  })(snapshot ?? {});
  return found;
}

// What a screen reader finds: the screen's rows (the tree of the whole page,
// so that hidden rows are known to be left out) and the live region's lines.
async function readerView(page) {
  const whole = await page.accessibility.snapshot({ interestingOnly: true });
  const region = (function find(node) {
    if (node.role === 'region' && node.name === "The game's screen") return node;
    for (const child of node.children ?? []) {
      const inside = find(child);
      if (inside) return inside;
    }
    return null;
  })(whole);
  assert.ok(region, "the screen's region in the tree");
  const rows = (region.children ?? []).map((node) => node.name ?? node.children?.map((c) => c.name).join(''));
  return { rows, live: await texts(page, '#announce') };
}

// Waits until the live region's newest announcement holds `text`.
function waitForAnnouncement(game, text) {
  return game.waitFor(
    (t) => document.querySelector('#announce')?.lastElementChild?.textContent.includes(t) ?? false,
    `"${text}" announced`,
    undefined,
    text,
  );
}

test('a puzzle read through the accessibility tree', async (t) => {
  const game = await GamePage.open(session, 'reader');
  await game.start();
  await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);

  await t.test('the level prompt: its rows in reading order, blank rows left out', async () => {
    const view = await readerView(game.page);
    assert.deepEqual(view.rows, ['1. NOVICE     2. ADVANCED     3. EXPERT', 'SELECT LEVEL (1, 2 OR 3):']);
    assert.equal(view.live.at(-1), 'SELECT LEVEL (1, 2 OR 3):');
  });

  await t.test('the typed answer is read as it is typed', async () => {
    await game.type('3');
    await waitForAnnouncement(game, '3');
    assert.equal((await readerView(game.page)).rows[1], 'SELECT LEVEL (1, 2 OR 3): 3');
    await game.type('\r');
  });

  let board, hidden;
  await t.test('the action prompt: the board, the count and the menu', async () => {
    await game.waitForTextAt(20, 28, 'SELECT ACTION: ');
    const screen = await game.screenText();
    hidden = candidates(screen);
    board = [screen[12].trim(), screen[13].trim()].filter((row) => row !== '');
    assert.match(board[0], /^[- ]+$/);
    const { rows, live } = await readerView(game.page);
    assert.deepEqual(rows, [
      'DEMERIT',
      'COUNT',
      '0',
      ...board,
      'A. SELECT A LETTER                B. MAKE A GUESS',
      'SELECT ACTION:',
    ]);
    assert.ok(live.includes('SELECT ACTION:'), live.join(' / '));
  });

  await t.test('after a letter turn the live region holds its result, and the prompts on the way', async () => {
    await game.type('a\r');
    await game.waitForText('ENTER YOUR SELECTION: ');
    assert.ok((await readerView(game.page)).rows.some((row) => row.startsWith('ENTER YOUR SELECTION:')));
    await game.type('e\r');
    await game.waitForTextAt(22, 28, 'PRESS SPACE BAR TO CONTINUE');
    const { rows, live } = await readerView(game.page);
    const said = live.join(' / ');
    // A vowel costs one demerit, found or not; the board shows what was found.
    assert.match(said, /CORRECT! THERE (IS 1 E\.|ARE +[0-9]+ +E'S\.)|OOPS, THERE ARE NO E'S\./);
    assert.match(said, /DEMERIT COUNT [12]/);
    assert.match(said, /PRESS SPACE BAR TO CONTINUE/);
    assert.ok(rows.includes('PRESS SPACE BAR TO CONTINUE'));
    await game.type(' ');
  });

  await t.test('a wrong guess and the lost puzzle are said, the verse with them', async () => {
    for (let guess = 0; ; guess++) {
      await game.waitForTextAt(20, 28, 'SELECT ACTION: ');
      await game.type('b\r');
      const twoLines = await game.waitForEither(['LINE 1: ', 'ENTER GUESS: ']);
      assert.ok((await readerView(game.page)).rows.some((row) => /^(LINE 1|ENTER GUESS):/.test(row)));
      await game.type(twoLines === 0 ? 'no\rnot this\r' : 'no\r');
      // A wrong guess asks for the space bar; the last one loses the puzzle.
      await game.waitFor(() => {
        const rows = window.hiddenverse.screenText();
        return rows[21].substring(35, 62) === 'PRESS SPACE BAR TO CONTINUE' || rows[21].includes('LAST CHANCE');
      }, 'the wrong guess or the lost puzzle');
      if ((await game.row(22)).includes('LAST CHANCE')) break;
      await waitForAnnouncement(game, 'PRESS SPACE BAR TO CONTINUE');
      assert.match((await readerView(game.page)).live.join(' / '), /SORRY, WRONG ANSWER\./);
      await game.type(' ');
      assert.ok(guess < 3, 'at most three wrong guesses');
    }
    await waitForAnnouncement(game, 'PRESS SPACE BAR TO CONTINUE');
    const said = (await readerView(game.page)).live.join(' / ');
    assert.match(said, /THAT WAS YOUR LAST CHANCE\. BETTER LUCK NEXT TIME\./);
    assert.ok(
      hidden.some((verse) => said.includes(verse.line1) && said.includes(verse.reference)),
      `the verse said: ${said}`,
    );
    await game.type(' ');
  });

  await t.test('the play-again prompt', async () => {
    await game.waitForText('WOULD YOU LIKE TO PLAY AGAIN? ');
    assert.equal((await readerView(game.page)).rows.at(-1), 'WOULD YOU LIKE TO PLAY AGAIN?');
    assert.deepEqual(game.errors, []);
  });
});

// The element that has the focus, by its id, and whether the outline round
// the game shows.
// The description a screen reader gives the game's field.
async function fieldDescription(page) {
  const node = await page.accessibility.snapshot({ root: await page.$('#typing') });
  return node.description;
}

const focus = (page) =>
  page.evaluate(() => ({
    id: document.activeElement.id,
    outline: getComputedStyle(document.getElementById('screen')).outlineStyle,
  }));

test('keyboard-only play: the focus shows, and goes to the controls and back', async (t) => {
  const game = await GamePage.open(session, 'keyboard');
  const { page } = game;
  await page.evaluate(() => localStorage.clear());

  await t.test('before the start, Space and Enter on a control act on it and do not start the game', async () => {
    assert.match(await page.$eval('#focus-hint', (hint) => hint.textContent), /Alt\+S/);
    assert.equal(
      await fieldDescription(page),
      "press a key, click or tap to play Alt+S: to the page's controls and back",
    );
    await game.chord('Alt', 's');
    assert.equal((await focus(page)).id, 'mute');
    await page.keyboard.press(' ');
    assert.equal(await page.$eval('#mute', (b) => b.textContent), 'Sound: off');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#mute', (b) => b.textContent), 'Sound: on');
    assert.equal((await game.hook('state')).started, false);
    await game.chord('Alt', 's');
    assert.deepEqual(await focus(page), { id: 'typing', outline: 'solid' });
  });

  await t.test('during the game Alt+S leaves the game and comes back; the game never gets the keys', async () => {
    await game.start();
    await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
    assert.equal(await fieldDescription(page), "Alt+S: to the page's controls and back");
    // Tab is the game's; Esc erases what it wrote.
    await page.keyboard.press('Tab');
    assert.equal((await focus(page)).id, 'typing');
    await game.press('Escape');
    const bells = (await game.hook('bells')).length;
    await game.chord('Alt', 's');
    assert.deepEqual(await focus(page), { id: 'mute', outline: 'none' });
    await page.keyboard.press('Enter');
    await page.keyboard.press(' ');
    assert.equal(await page.$eval('#mute', (b) => b.textContent), 'Sound: on');
    await page.keyboard.press('Tab');
    assert.equal((await focus(page)).id, 'key-row-switch');
    await game.type('2');
    assert.equal((await game.row(14)).trimEnd(), `${' '.repeat(25)}${kLevelPrompt.trimEnd()}`);
    // Esc on a control goes back to the game as well.
    await page.keyboard.press('Escape');
    assert.deepEqual(await focus(page), { id: 'typing', outline: 'solid' });
    await game.type('2');
    await game.waitForTextAt(14, 52, '2');
    assert.equal((await game.hook('bells')).length, bells, 'no key of the controls rang the bell');
    assert.deepEqual(game.errors, []);
  });
});
