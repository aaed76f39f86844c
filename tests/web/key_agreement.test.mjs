// The two platforms read the keyboard alike: for every byte, the key the
// terminal's decoder gives when the byte is typed (a control character or
// ASCII as it comes, a byte above 127 as its code page 437 character in
// UTF-8) and the key the page gives for the keydown a browser reports for the
// same character (Ctrl and a letter for a control character, Backspace for
// DEL, which is what a terminal's Backspace key sends), through the page's
// key table and the program's reading of the characters it sends. The key
// probe prints the terminal's side and the key table the program hands the
// page (HIDDENVERSE_KEY_PROBE names it).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';

import { gameKey } from '../../src/web/page/keys.js';

const probe = JSON.parse(execFileSync(process.env.HIDDENVERSE_KEY_PROBE, { encoding: 'utf8' }));
const controls = new Map(Object.entries(probe.controls).map(([byte, meaning]) => [Number(byte), meaning]));
// The program's key for each character the page sends it.
const programKeys = new Map(probe.bytes.map(({ character, key }) => [character, key]));

// The keydown of the character that stands for `byte`, `character` its code point.
function keydownFor(byte, character) {
  if (byte === 127) return { key: 'Backspace', code: 'Backspace' };
  if (byte === 0) return { key: ' ', code: 'Space', ctrlKey: true };
  if (byte <= 26) {
    const letter = String.fromCharCode(64 + byte);
    return { key: letter.toLowerCase(), code: `Key${letter}`, ctrlKey: true };
  }
  if (byte < 32) {
    const [key, code, shiftKey] = {
      27: ['[', 'BracketLeft', false],
      28: ['\\', 'Backslash', false],
      29: [']', 'BracketRight', false],
      30: ['^', 'Digit6', true],
      31: ['_', 'Minus', true],
    }[byte];
    return { key, code, ctrlKey: true, shiftKey };
  }
  return { key: String.fromCodePoint(character), code: '' };
}

// The game's key on the page, as [name, byte]: "Browser" where the page
// leaves the key to the browser, "Redraw" where the page redraws itself.
function pageKey(byte, character) {
  const key = gameKey(keydownFor(byte, character), controls);
  if (key === null) return ['Browser', 0];
  if (key.name !== 'Character') return [key.name, key.value];
  assert.ok(programKeys.has(key.value), `the probe reads character ${key.value}`);
  return programKeys.get(key.value);
}

test('the page and the terminal give the same key for every byte', () => {
  assert.equal(probe.bytes.length, 256);
  for (const [byte, { character, terminal }] of probe.bytes.entries()) {
    assert.equal(terminal.length, 1, `byte ${byte} is one key in the terminal`);
    const [terminalKey] = terminal;
    const onPage = pageKey(byte, character);
    const what = `byte ${byte}: terminal ${terminalKey}, page ${onPage}`;
    if (terminalKey[0] === 'Suspend') {
      // Ctrl-Z suspends the terminal's game; a page cannot, and the game gets no key of it.
      assert.ok(onPage[0] === 'Browser' || onPage[0] === 'Control', what);
    } else if (terminalKey[0] === 'Control' && onPage[0] === 'Browser') {
      // A control character the game refuses: the page leaves it to the browser.
    } else {
      assert.deepEqual(onPage, terminalKey, what);
    }
  }
});

test('the program hands the page a meaning for every control character', () => {
  const bytes = [...Array(32).keys(), 127];
  assert.deepEqual(
    [...controls.keys()].sort((a, b) => a - b),
    bytes,
  );
  for (const meaning of controls.values()) assert.ok(meaning === 'Redraw' || probe.names.includes(meaning), meaning);
  assert.equal(controls.get(12), 'Redraw');
  assert.equal(controls.get(3), 'Break');
});
