// The game on emulated phones, a small one and a large one, upright and
// sideways, in headless Chromium: a tap starts it and gives the game's text
// field the focus; text comes as a soft keyboard and an input method send it
// (the DevTools protocol's text insertion and composition), the keys a soft
// keyboard lacks from the on-screen key row, and a whole puzzle is played so.
// Sideways the grid fills the width and the answer's row stays in view;
// upright the page suggests landscape.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { KnownDevices } from 'puppeteer-core';

import { GamePage, kTuneWait, launchBrowser } from './support/browser.mjs';
import { candidates } from './support/catalogue.mjs';

const kLevelPrompt = 'SELECT LEVEL (1, 2 OR 3): ';
const kActionPrompt = 'SELECT ACTION: ';

let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

// A phone's page, with the soft keyboard's and the input method's ways in.
class Phone {
  constructor(game, client) {
    this.game = game;
    this.page = game.page;
    this.client = client;
  }

  static async open(name, device) {
    const page = await session.browser.newPage();
    await page.emulate(device);
    const game = new GamePage(page, name);
    await page.goto(session.url, { waitUntil: 'load' });
    await page.evaluate(() => window.hiddenverse.ready);
    return new Phone(game, await page.createCDPSession());
  }

  // Text as a soft keyboard commits it.
  insert(text) {
    return this.client.send('Input.insertText', { text });
  }

  // Text as an input method composes it, then commits it.
  async compose(text) {
    for (let end = 1; end <= text.length; end++) {
      await this.client.send('Input.imeSetComposition', {
        text: text.slice(0, end),
        selectionStart: end,
        selectionEnd: end,
      });
    }
    await this.insert(text);
  }

  // A tap on an on-screen key, found by its accessible name.
  async tapKey(name) {
    const button = await this.page.$(`#key-row button[data-key="${name}"]`);
    assert.ok(button, `an on-screen key ${name}`);
    await button.tap();
  }

  async rotate(device) {
    await this.page.emulate(device);
    // Phones fill the width either way up: the grid fitted to the new width.
    await this.game.waitFor(
      (w) => {
        const g = window.hiddenverse.geometry();
        return window.innerWidth === w && g.width <= w * g.ratio && g.width > (w - 80 / g.ratio) * g.ratio;
      },
      `the grid fitted to ${device.viewport.width} wide`,
      undefined,
      device.viewport.width,
    );
  }

  // The grid in CSS pixels, the window, whether the landscape hint shows,
  // and where the cursor's row and the key row are.
  layout() {
    return this.page.evaluate(() => {
      const g = window.hiddenverse.geometry();
      const keyRow = document.getElementById('key-row');
      const mark = document.getElementById('cursor-mark').getBoundingClientRect();
      const view = window.visualViewport;
      return {
        gridWidth: g.width / g.ratio,
        cellWidth: g.cellWidth / g.ratio,
        ratio: g.ratio,
        window: [window.innerWidth, window.innerHeight],
        hint: !document.getElementById('landscape-hint').hidden,
        keyRowTop: keyRow.hidden ? null : keyRow.getBoundingClientRect().top,
        cursorRow: [mark.top, mark.bottom],
        viewTop: view.offsetTop,
      };
    });
  }

  // Checks that the answer's row shows above the key row.
  async expectCursorInView(what) {
    const { cursorRow, keyRowTop, viewTop } = await this.layout();
    assert.ok(
      cursorRow[0] >= viewTop - 0.5 && cursorRow[1] <= keyRowTop + 0.5,
      `${what}: ${cursorRow} above ${keyRowTop}`,
    );
  }
}

// The on-screen keys a soft keyboard lacks, by their accessible names.
const kKeyNames = [
  'F1',
  'Esc',
  'Tab',
  'Backspace',
  'Insert',
  'Delete',
  'Home',
  'End',
  'Left',
  'Up',
  'Down',
  'Right',
  'Ctrl-C, break',
  'Enter',
];

async function checkUpright(phone, device) {
  const layout = await phone.layout();
  const { width } = device.viewport;
  assert.equal(layout.hint, true, 'upright, the page suggests landscape');
  // The grid is as wide as the window allows: not a cell narrower.
  const cellWidth = Math.floor((width * layout.ratio) / 80) / layout.ratio;
  assert.equal(layout.cellWidth, cellWidth, `cells ${layout.cellWidth} px wide in ${width}`);
  assert.ok(layout.keyRowTop !== null, 'the key row shows on a touch screen');
  const names = await phone.page.$$eval('#key-row button', (buttons) =>
    buttons.map((button) => button.getAttribute('aria-label') ?? button.textContent),
  );
  assert.deepEqual(names, kKeyNames);
  // The bar's controls shown are a finger's size (the verse picker by its label).
  const small = await phone.page.$$eval('#bar button, #verses label', (controls) =>
    controls
      .map((control) => [control.textContent.trim(), control.getBoundingClientRect()])
      .filter(([, box]) => box.width > 0 && (box.width < 44 || box.height < 44))
      .map(([name, box]) => `${name}: ${box.width}x${box.height}`),
  );
  assert.deepEqual(small, []);
}

async function checkSideways(phone, device) {
  const layout = await phone.layout();
  assert.equal(layout.hint, false);
  // Sideways the grid fills the width, readable, and the page scrolls where it must.
  assert.ok(device.viewport.width - layout.gridWidth < 80 / layout.ratio + 1, `${layout.gridWidth} fills the width`);
  assert.ok(layout.cellWidth >= 7, `cells ${layout.cellWidth} px wide`);
}

// Plays a puzzle from the level prompt to the play-again prompt: the level
// and the action typed by the soft keyboard and the input method, Enter
// and the space bar from the key row and the soft keyboard, a guess edited
// with the on-screen keys; won (`win`) or lost at EXPERT.
async function playPuzzle(phone, win) {
  const { game } = phone;
  await phone.insert(win ? '1' : '3');
  await game.waitForTextAt(14, 52, win ? '1' : '3');
  await phone.tapKey('Enter');
  await game.waitForTextAt(20, 28, kActionPrompt);
  await phone.expectCursorInView('the action prompt');
  const verses = candidates(await game.screenText());
  assert.ok(verses.length >= 1);

  // A letter turn: the action composed, the letter inserted, Enter from the soft keyboard.
  await phone.compose('a');
  await game.waitForTextAt(20, 43, 'a');
  await phone.tapKey('Enter');
  await game.waitForText('ENTER YOUR SELECTION: ');
  await phone.insert('e\n');
  await game.waitForText('PRESS SPACE BAR TO CONTINUE');
  await phone.insert(' ');

  const guesses = win ? verses : [{ line1: 'not it', line2: 'nor this' }, {}, {}].map((v, i) => ({ ...v, i }));
  for (const verse of guesses) {
    await game.waitForTextAt(20, 28, kActionPrompt);
    await phone.insert('b');
    await phone.tapKey('Enter');
    const twoLines = (await game.waitForEither(['LINE 1: ', 'ENTER GUESS: '])) === 0;
    // The first line typed with a slip, mended with Backspace, Left, Delete and End.
    const line1 = verse.line1 ?? 'not it';
    await phone.insert(`${line1}xy`);
    await phone.tapKey('Backspace');
    await phone.tapKey('Left');
    await phone.tapKey('Delete');
    await phone.tapKey('End');
    await game.waitForText(`${twoLines ? 'LINE 1: ' : 'ENTER GUESS: '}${line1} `);
    await phone.tapKey('Enter');
    if (twoLines) {
      await game.waitForText('LINE 2: ');
      await phone.compose(verse.line2 || 'nor this');
      await phone.tapKey('Enter');
    }
    // The lost puzzle's screen holds a space bar prompt too: it is told by its own words first.
    const outcome = await game.waitForEither(['CONGRATULATIONS!', 'LAST CHANCE', 'PRESS SPACE BAR TO CONTINUE']);
    if (outcome < 2) {
      assert.equal(outcome, win ? 0 : 1);
      break;
    }
    await phone.insert(' ');
  }
  if (win) await game.waitForText('CONGRATULATIONS! YOU GOT IT!');
  else await game.waitForTextAt(23, 13, 'PRESS SPACE BAR TO CONTINUE');
  await game.screenshot(win ? 'won' : 'lost');
  await phone.insert(' ');
  await game.waitForText('WOULD YOU LIKE TO PLAY AGAIN? ', kTuneWait);
  await phone.expectCursorInView('the play-again prompt');
}

for (const [size, upright, sideways, win] of [
  ['small', KnownDevices['iPhone SE'], KnownDevices['iPhone SE landscape'], false],
  ['large', KnownDevices['iPhone 15 Pro Max'], KnownDevices['iPhone 15 Pro Max landscape'], true],
]) {
  test(`a whole puzzle on a ${size} phone, upright and sideways`, async (t) => {
    const phone = await Phone.open(`phone-${size}`, upright);
    const { game, page } = phone;
    await t.test('upright: the widest grid, the landscape hint and the key row', () => checkUpright(phone, upright));
    await game.screenshot('upright');

    await t.test('a tap starts the game and gives its field the focus', async () => {
      await page.tap('#screen');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
      await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
    });

    await t.test('sideways: the grid fills the width, the answer stays in view', async () => {
      await phone.rotate(sideways);
      await checkSideways(phone, sideways);
      await phone.expectCursorInView('the level prompt');
      await game.screenshot('sideways');
    });

    await t.test(`a puzzle ${win ? 'won' : 'lost'} with the soft keyboard and the key row`, () =>
      playPuzzle(phone, win),
    );

    await t.test('upright again, and the game ended from the key row', async () => {
      await phone.rotate(upright);
      await checkUpright(phone, upright);
      await phone.expectCursorInView('the play-again prompt, upright');
      if (win) {
        // F1 quits once the answer is entered.
        await phone.tapKey('F1');
        await phone.insert('y');
        await phone.tapKey('Enter');
        assert.deepEqual(await game.waitForEnd(), { status: 0, message: '' });
      } else {
        await phone.tapKey('Break');
        await game.waitForText('Hit any key to return to system');
        await game.waitFor(() => window.hiddenverse.waits().at(-1)?.deadlineNs === null, 'the key wait');
        await phone.insert('q');
        assert.deepEqual(await game.waitForEnd(), { status: 130, message: 'break' });
      }
      assert.deepEqual(game.errors, []);
    });
  });
}
