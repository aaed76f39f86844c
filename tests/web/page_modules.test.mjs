// The page's own rules, without a browser: the game's keys for what the text
// field is given, what the live region says of a step, where the grid goes
// on windows of each shape, the words of a failed start and an end, and
// which verse lists the address may name and which the page keeps.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { endWords, startFailureWords, StartFailure } from '../../src/web/page/page_messages.js';
import { kReadableCellWidth, roomForGrid } from '../../src/web/page/screen_layout.js';
import { announcement } from '../../src/web/page/screen_text.js';
import { kLongestPaste, keysForInput } from '../../src/web/page/text_input.js';
import {
  fetchList,
  kLargestKept,
  kLargestVerseFile,
  keepList,
  keptList,
  listInAddress,
  ListProblem,
  shownName,
} from '../../src/web/page/verse_lists.js';

const keys = (list) => list && list.map((k) => (k.name === 'Character' ? String.fromCodePoint(k.value) : k.name));

test('what the text field is given becomes the keys typed', () => {
  // [input type, its text, the keys (characters as themselves) or null for none]
  const table = [
    ['insertText', 'ab', ['a', 'b']],
    ['insertText', 'é€', ['é', '€']],
    ['insertReplacementText', 'the', ['t', 'h', 'e']],
    ['insertFromPaste', 'one\r\ntwo\rthree\n', ['o', 'n', 'e', 'Enter', 't', 'w', 'o', 'Enter', ...'three', 'Enter']],
    ['insertFromPaste', 'a\tb', ['a', '\t', 'b']],
    ['insertFromDrop', 'x', ['x']],
    ['insertLineBreak', '', ['Enter']],
    ['insertParagraph', '', ['Enter']],
    ['deleteContentBackward', '', ['Backspace']],
    ['deleteWordBackward', '', ['Backspace']],
    ['deleteContentForward', '', ['Delete']],
    ['historyUndo', '', null],
    ['formatBold', '', null],
  ];
  for (const [type, text, expected] of table) assert.deepEqual(keys(keysForInput(type, text)), expected, type);
  // A paste of a book types the first few answers' worth, not a bell per character after.
  assert.equal(keysForInput('insertFromPaste', 'x'.repeat(100_000)).length, kLongestPaste);
});

// 25 blank rows with `writes` ([row, column, text], 1-based) on them.
function screen(...writes) {
  const rows = Array(25).fill(' '.repeat(80));
  for (const [row, column, text] of writes) {
    const line = rows[row - 1];
    rows[row - 1] = line.slice(0, column - 1) + text + line.slice(column - 1 + text.length);
  }
  return rows;
}
const at = (row, column) => ({ row, column });

test('a step is announced by what it added or changed', () => {
  const prompt = [20, 28, 'SELECT ACTION: '];
  const panel = [
    [4, 65, 'DEMERIT'],
    [5, 66, 'COUNT'],
    [6, 66, ' 0 '],
  ];
  // [what, screen before, after, cursor before, after, the lines said]
  const table = [
    ['a new prompt', screen(), screen(prompt), at(1, 1), at(20, 43), ['SELECT ACTION:']],
    ['a character typed', screen(prompt), screen(prompt, [20, 43, 'A']), at(20, 43), at(20, 44), ['A']],
    [
      'one typed in the middle',
      screen(prompt, [20, 43, 'AC']),
      screen(prompt, [20, 43, 'ABC']),
      at(20, 44),
      at(20, 45),
      ['B'],
    ],
    [
      'one erased with Backspace',
      screen(prompt, [20, 43, 'AB']),
      screen(prompt, [20, 43, 'A']),
      at(20, 45),
      at(20, 44),
      ['B'],
    ],
    [
      'one erased with Delete',
      screen(prompt, [20, 43, 'AB']),
      screen(prompt, [20, 43, 'B']),
      at(20, 43),
      at(20, 43),
      ['A'],
    ],
    [
      'a blank written over one',
      screen(prompt, [20, 43, 'AB']),
      screen(prompt, [20, 43, ' B']),
      at(20, 43),
      at(20, 44),
      ['blank'],
    ],
    [
      'a blank typed at the end',
      screen(prompt, [20, 43, 'A']),
      screen(prompt, [20, 43, 'A']),
      at(20, 44),
      at(20, 45),
      [],
    ],
    [
      'the cursor moved alone',
      screen(prompt, [20, 43, 'AB']),
      screen(prompt, [20, 43, 'AB']),
      at(20, 45),
      at(20, 43),
      [],
    ],
    [
      'a prompt asked again in place',
      screen(prompt, [20, 43, 'X']),
      screen([20, 28, 'INVALID SELECTION, TRY AGAIN: ']),
      at(20, 44),
      at(20, 58),
      ['INVALID SELECTION, TRY AGAIN:'],
    ],
    ['a message erased', screen([22, 28, 'PRESS SPACE BAR TO CONTINUE']), screen(), at(22, 55), at(20, 43), []],
    [
      'the count, with its label',
      screen(...panel),
      screen(...panel, [6, 66, ' 1 ']),
      at(20, 50),
      at(20, 50),
      ['DEMERIT COUNT 1'],
    ],
    [
      'a new board, in reading order',
      screen(),
      screen(...panel, prompt),
      null,
      at(20, 43),
      ['DEMERIT', 'COUNT', '0', 'SELECT ACTION:'],
    ],
  ];
  for (const [what, before, after, cursorBefore, cursorAfter, expected] of table) {
    assert.deepEqual(announcement(before, after, cursorBefore, cursorAfter), expected, what);
  }
  // A title is told by its first and last lines.
  const title = screen(...Array.from({ length: 20 }, (_, i) => [i + 1, 3, `line ${i + 1}`]));
  assert.deepEqual(announcement(screen(), title, null, null), ['20 lines, from: line 1', 'to: line 20']);
});

test('the grid fits the window where it is readable, else fills the width', () => {
  // [window width, height, height the page takes beside the grid, the room, whether landscape is suggested]
  const table = [
    [1200, 900, 40, { width: 1200, height: 860 }, false],
    [1000, 600, 40, { width: 1000, height: 560 }, false],
    [1024, 768, 90, { width: 1024, height: 678 }, false],
    [568, 320, 90, { width: 568, height: Infinity }, false], // a small phone held sideways
    [932, 430, 90, { width: 932, height: Infinity }, false], // a large one
    [320, 568, 90, { width: 320, height: Infinity }, true], // held upright
    [430, 932, 90, { width: 430, height: Infinity }, true],
  ];
  for (const [width, height, reserved, room, upright] of table) {
    assert.deepEqual(roomForGrid(width, height, reserved), { ...room, upright }, `${width}x${height}`);
  }
  // The edge: a cell of exactly the readable width fits.
  assert.equal(roomForGrid(80 * kReadableCellWidth, 50 * kReadableCellWidth, 0).height, 50 * kReadableCellWidth);
  assert.equal(roomForGrid(80 * kReadableCellWidth - 1, 1000, 0).height, Infinity);
});

test('a failed start and an end are told in words', () => {
  assert.match(startFailureWords(new StartFailure('no-webassembly')), /needs WebAssembly.*Try a current version/);
  assert.match(
    startFailureWords(new StartFailure('fetch', 'hiddenverse.wasm', 'the server answered 404 Not Found')),
    /program \(hiddenverse\.wasm\) could not be loaded \(the server answered 404 Not Found\)\. Check the connection/,
  );
  assert.match(
    startFailureWords(new StartFailure('compile', 'hiddenverse.wasm')),
    /could not compile.*another browser/,
  );
  assert.equal(endWords(0, ''), 'The game has ended.');
  assert.equal(endWords(130, 'break'), 'Ended with Ctrl-C.');
  assert.equal(endWords(1, 'HMX.TXT: Too few lines'), 'The game ended with an error: HMX.TXT: Too few lines.');
  // The title file's trouble is told only where it ended the game.
  assert.equal(endWords(0, '', 'HMX.TXT: no answer from the server'), 'The game has ended.');
});

test('the address names a list beside the page, and nothing else', () => {
  // [the address's query, the list it names, or null for one refused]
  const named = [
    ['?verses=week-3.txt', 'week-3.txt'],
    ['?verses=Memory%20verses%20spring.TXT', 'Memory verses spring.TXT'],
    ['?verses=vers%C3%ADculos_1.txt', 'versículos_1.txt'],
    ['?lang=es&verses=a.b.txt', 'a.b.txt'],
    ['?verses=../HMX.TXT', null],
    ['?verses=..%2Fsecret.txt', null],
    ['?verses=lists/week.txt', null],
    ['?verses=lists%5Cweek.txt', null],
    ['?verses=/etc/passwd.txt', null],
    ['?verses=https://example.com/week.txt', null],
    ['?verses=//example.com/week.txt', null],
    ['?verses=javascript:alert(1).txt', null],
    ['?verses=data:text/plain,a.txt', null],
    ['?verses=week..txt', null],
    ['?verses=.hidden.txt', null],
    ['?verses=week.html', null],
    ['?verses=week.txt%00.html', null],
    ['?verses=week.txt?x=1', null],
    ['?verses=week%23.txt', null],
    ['?verses=', null],
    [`?verses=${'a'.repeat(97)}.txt`, null],
  ];
  for (const [query, name] of named) {
    const list = listInAddress(query);
    if (name === null) assert.ok(list?.refused !== undefined, `${query} is refused`);
    else assert.deepEqual(list, { name }, query);
  }
  assert.equal(listInAddress(''), null);
  assert.equal(listInAddress('?sound=off'), null);
  // A refused name is shown without what would change the text around it.
  assert.equal(listInAddress('?verses=%1B[2J\u202Eevil').refused, '?[2J?evil');
  assert.equal(shownName(`${'x'.repeat(100)}.txt`).length, 80);
});

// A stand-in for the browser's storage; `full` refuses every write.
function storage({ full = false } = {}) {
  const items = new Map();
  return {
    items,
    getItem: (key) => items.get(key) ?? null,
    setItem(key, value) {
      if (full) throw new DOMException('full', 'QuotaExceededError');
      items.set(key, String(value));
    },
    removeItem: (key) => items.delete(key),
  };
}

test('a list played is kept for the next visit as it was, within bounds', () => {
  const encode = (text) => new TextEncoder().encode(text);
  const kept = storage();
  // The bytes come back exactly: a byte order mark, CR LF, accents.
  const list = { name: 'versículos.txt', bytes: encode('\uFEFF# ñ\r\nÉxodo 3:14 | Yo soy el que soy\r\n') };
  assert.equal(keepList(list, kept), null);
  assert.deepEqual(keptList(kept), list);

  // One larger than the bound is not kept, and the one before it is forgotten.
  const large = { name: 'large.txt', bytes: new Uint8Array(kLargestKept + 1).fill(0x41) };
  assert.equal(keepList(large, kept), 'it is larger than 2 MiB');
  assert.equal(keptList(kept), null);
  assert.equal(keepList({ name: 'edge.txt', bytes: new Uint8Array(kLargestKept).fill(0x41) }, kept), null);

  // A browser that keeps nothing more, and storage that holds something else.
  assert.equal(keepList(list, storage({ full: true })), 'this browser keeps no more');
  for (const held of ['not json', '{"name":1,"text":"x"}', 'null']) {
    const other = storage();
    other.items.set('hiddenverse.verses', held);
    assert.equal(keptList(other), null, held);
  }
});

test('a list fetched from beside the page comes whole, or says why not', async (t) => {
  const base = 'https://teacher.example/game/index.html';
  const fetched = [];
  // Answers each fetch with `answer()`, recording where it went.
  const serve = (answer) =>
    t.mock.method(globalThis, 'fetch', async (url) => {
      fetched.push(String(url));
      return answer();
    });
  // A body of `parts`, then an end, or a broken transfer where `broken`.
  const body = (parts, { broken = false } = {}) =>
    new ReadableStream({
      pull(controller) {
        if (parts.length > 0) controller.enqueue(new TextEncoder().encode(parts.shift()));
        else if (broken) controller.error(new TypeError('network error'));
        else controller.close();
      },
    });
  const problem = (reason) => (error) => error instanceof ListProblem && error.reason === reason;

  serve(() => new Response(body(['Juan 11:35 | ', 'Y lloró Jesús\n'])));
  assert.equal(new TextDecoder().decode(await fetchList('semana 3.txt', base)), 'Juan 11:35 | Y lloró Jesús\n');
  assert.deepEqual(fetched, ['https://teacher.example/game/semana%203.txt']);

  serve(() => new Response(body(['Juan 11:35 | '], { broken: true })));
  await assert.rejects(fetchList('a.txt', base), problem('the transfer broke off before the end of the file'));
  serve(() => new Response('', { status: 404, statusText: 'Not Found' }));
  await assert.rejects(fetchList('a.txt', base), problem('the server answered 404 Not Found'));
  serve(() => Promise.reject(new TypeError('offline')));
  await assert.rejects(fetchList('a.txt', base), problem('no answer from the server'));
  // Too large, whether the server says so or only sends it.
  const large = 'a'.repeat(kLargestVerseFile / 4 + 1);
  serve(() => new Response(body([large, large, large, large])));
  await assert.rejects(
    fetchList('a.txt', base),
    problem(`the file has more than ${kLargestVerseFile} bytes; at most 4 MiB (${kLargestVerseFile} bytes) fit`),
  );
  serve(() => new Response('', { headers: { 'content-length': String(kLargestVerseFile + 1) } }));
  await assert.rejects(
    fetchList('a.txt', base),
    problem(`the file has ${kLargestVerseFile + 1} bytes; at most 4 MiB (${kLargestVerseFile} bytes) fit`),
  );
});
