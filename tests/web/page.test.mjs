// The page around the game, in headless Chromium: a start that fails is
// said in words; Ctrl-L redraws without the bell; combinations the game has
// no use for are left to the browser; paste types into the answer; leaving
// during a game asks first; the sound switch is kept for the next visit.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { GamePage, kTuneWait, launchBrowser } from './support/browser.mjs';

const kLevelPrompt = 'SELECT LEVEL (1, 2 OR 3): ';

let session;
before(async () => {
  session = await launchBrowser();
  await session.browser
    .defaultBrowserContext()
    .overridePermissions(session.url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
});
after(async () => {
  await session?.close();
});

// A fresh page at the level prompt.
async function atLevelPrompt(name) {
  const game = await GamePage.open(session, name);
  await game.start();
  await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
  return game;
}

test('a start that fails says why in words, with what to try', async () => {
  // [what, how the page is broken, the words]
  const table = [
    [
      'no WebAssembly',
      (page) => page.evaluateOnNewDocument(() => delete globalThis.WebAssembly),
      /cannot start: it needs WebAssembly, which this browser does not offer .* Try a current version/,
    ],
    [
      'no program',
      (page) => answer(page, 'hiddenverse.wasm', { status: 404, body: 'not found' }),
      /its program \(hiddenverse\.wasm\) could not be loaded \(the server answered 404 Not Found\)\. Check the connection and reload/,
    ],
    [
      'a program that does not compile',
      (page) => answer(page, 'hiddenverse.wasm', { status: 200, contentType: 'application/wasm', body: 'no program' }),
      /this browser could not compile its program \(hiddenverse\.wasm\)\. Reload the page; if that does not help/,
    ],
    [
      'no loader',
      (page) => answer(page, 'hiddenverse.js', { status: 404, body: 'not found' }),
      /its program \(hiddenverse\.js\) could not be loaded \(it did not come, or did not run\)/,
    ],
  ];
  for (const [what, breakPage, words] of table) {
    // A browser context of its own: no service worker of an earlier case
    // answers for the broken file.
    const context = await session.browser.createBrowserContext();
    const page = await context.newPage();
    const game = new GamePage(page, `failed-${what.replace(/ /g, '-')}`);
    await breakPage(page);
    await page.goto(session.url, { waitUntil: 'load' });
    await game.waitFor(() => document.getElementById('overlay').classList.contains('failed'), `${what}: the words`);
    assert.match(await page.$eval('#overlay', (overlay) => !overlay.hidden && overlay.textContent), words, what);
    await game.screenshot('words');
    await page.keyboard.press(' ');
    assert.equal((await game.hook('state')).started, false, `${what}: a key starts nothing`);
    assert.deepEqual(game.errors, [], what);
    await context.close();
  }
});

// Answers requests for `file` with `response`, and lets the others through.
async function answer(page, file, response) {
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (new URL(request.url()).pathname.endsWith(`/${file}`)) request.respond(response);
    else request.continue();
  });
}

test('keys the browser keeps, Ctrl-L, and paste', async (t) => {
  const game = await atLevelPrompt('page-keys');
  const { page } = game;
  // Whether the page left each keydown to the browser, as the page handled it.
  await page.evaluate(() => {
    window.testKeydowns = [];
    window.addEventListener('keydown', (event) => window.testKeydowns.push([event.key, event.defaultPrevented]));
  });
  const bells = async () => (await game.hook('bells')).length;
  const answer14 = async () => (await game.row(14)).substring(51).trimEnd();

  await t.test('Ctrl-L redraws the screen without the bell', async () => {
    const bellsBefore = await bells();
    // Something on the grid the program never drew: the redraw paints it over.
    const pixel = () =>
      page.evaluate(() => [...document.getElementById('cells').getContext('2d').getImageData(5, 5, 1, 1).data]);
    await page.evaluate(() => {
      const context = document.getElementById('cells').getContext('2d');
      context.fillStyle = '#f00';
      context.fillRect(0, 0, 20, 20);
    });
    assert.deepEqual(await pixel(), [255, 0, 0, 255]);
    await game.chord('Control', 'l');
    assert.deepEqual(await pixel(), [0, 0, 0, 255]);
    assert.equal(await bells(), bellsBefore);
    assert.deepEqual(await page.evaluate(() => window.testKeydowns.at(-1)), ['l', true]);
  });

  await t.test('combinations the game has no use for are the browser’s, without a bell', async () => {
    const bellsBefore = await bells();
    await page.evaluate(() => (window.testKeydowns = []));
    for (const [modifier, key] of [
      ['Control', 'r'],
      ['Control', 'f'],
      ['Control', 'p'],
      ['Control', 's'],
      ['Control', 'd'],
      ['Alt', 'ArrowLeft'],
      ['Alt', 'ArrowRight'],
      ['Meta', 'c'],
    ]) {
      await game.chord(modifier, key);
    }
    const kept = await page.evaluate(() =>
      window.testKeydowns.filter(([key]) => key.length === 1 || key.startsWith('Arrow')),
    );
    assert.deepEqual(kept, [
      ['r', false],
      ['f', false],
      ['p', false],
      ['s', false],
      ['d', false],
      ['ArrowLeft', false],
      ['ArrowRight', false],
      ['c', false],
    ]);
    // A key the game takes, for the program to have read everything before it.
    await game.type('1');
    await game.waitForTextAt(14, 52, '1');
    assert.equal(await bells(), bellsBefore);
    await game.press('Escape');
  });

  await t.test('paste types into the answer: Ctrl-V, Shift-Insert and the menu’s paste', async () => {
    await page.evaluate(() => navigator.clipboard.writeText('12'));
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV', { commands: ['Paste'] });
    await page.keyboard.up('Control');
    await game.waitFor(() => window.hiddenverse.screenText()[13].substring(51).trimEnd() === '12', 'Ctrl-V pasted');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Insert', { commands: ['Paste'] });
    await page.keyboard.up('Shift');
    await game.waitFor(() => window.hiddenverse.screenText()[13].substring(51).trimEnd() === '1212', 'Shift-Insert');
    assert.equal(await answer14(), '1212');
    await game.press('Escape');
    // The context menu's paste (a long press on a touch screen): a paste
    // event at the game's field, here with a line break that ends the answer.
    await page.$eval('#typing', (field) => {
      const data = new DataTransfer();
      data.setData('text/plain', '1\r\n');
      field.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await game.waitForTextAt(20, 28, 'SELECT ACTION: ');
    assert.deepEqual(game.errors, []);
  });
});

test('leaving during a game asks first; the sound switch is kept for the next visit', async (t) => {
  const game = await GamePage.open(session, 'leaving');
  const { page } = game;
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.type());
    dialog.dismiss();
  });

  await t.test('"Sound: off" is kept across a reload, and the game starts silent', async () => {
    await page.evaluate(() => localStorage.clear());
    await page.click('#mute');
    await page.reload({ waitUntil: 'load' });
    await page.evaluate(() => window.hiddenverse.ready);
    assert.deepEqual(await page.$eval('#mute', (b) => [b.textContent, b.getAttribute('aria-pressed')]), [
      'Sound: off',
      'true',
    ]);
    assert.deepEqual(dialogs, [], 'no game ran: nothing to ask');
    await game.start();
    await game.waitFor(() => window.hiddenverse.audioState() !== null, 'the audio');
    assert.equal((await game.hook('audioState')).gain, 0);
    await page.click('#mute');
  });

  await t.test('a reload during the game asks, and the game goes on when the player stays', async () => {
    await page.reload().catch(() => {});
    await game.waitFor(() => true, 'the page');
    assert.deepEqual(dialogs, ['beforeunload']);
    assert.equal((await game.hook('state')).running, true);
  });

  await t.test('once the game has ended, leaving asks nothing', async () => {
    await game.waitForTextAt(14, 26, kLevelPrompt, kTuneWait);
    await game.press('F1');
    await game.type('1\r');
    await game.waitForEnd();
    assert.equal(await page.$eval('#status', (status) => status.textContent), 'The game has ended.');
    await page.reload({ waitUntil: 'load' });
    assert.deepEqual(dialogs, ['beforeunload']);
  });
});
