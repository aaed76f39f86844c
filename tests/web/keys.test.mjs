// The page's key table: DOM keydown events, by key, code and modifiers, and
// the game's key each one gives (or none). Control characters go to the
// program as characters, which it reads with the game's key table (the key
// agreement test follows them there); Ctrl-L, which the program's table
// names as the redraw, is the page's own.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { gameKey, keepsBrowserDefault } from '../../src/web/page/keys.js';

const ctrl = { ctrlKey: true };
const shift = { shiftKey: true };
const alt = { altKey: true };
// What the program says some control characters mean (the key agreement
// test takes the whole table from the program's own).
const controls = new Map([
  [0, 'Control'],
  [1, 'Control'],
  [3, 'Break'],
  [8, 'Backspace'],
  [9, 'Tab'],
  [10, 'Enter'],
  [12, 'Redraw'],
  [13, 'Enter'],
  [18, 'Control'],
  [22, 'Control'],
  [26, 'Control'],
  [27, 'Escape'],
]);

// [what is pressed, the DOM event's key and code and modifiers, the game's key or null]
const table = [
  ['a letter', { key: 'a', code: 'KeyA' }, ['Character', 0x61]],
  ['a capital', { key: 'A', code: 'KeyA', ...shift }, ['Character', 0x41]],
  ['the space bar', { key: ' ', code: 'Space' }, ['Character', 0x20]],
  ['an apostrophe', { key: "'", code: 'Quote' }, ['Character', 0x27]],
  ['a digit on the keypad', { key: '7', code: 'Numpad7' }, ['Character', 0x37]],
  ['an accented letter', { key: 'é', code: 'Digit2' }, ['Character', 0xe9]],
  ['a character outside code page 437', { key: '€', code: 'KeyE', ctrlKey: true, altKey: true }, ['Character', 0x20ac]],
  ['AltGr with a letter', { key: '@', code: 'KeyQ', ctrlKey: true, altKey: true }, ['Character', 0x40]],
  ['Alt with a letter', { key: 'x', code: 'KeyX', ...alt }, null],
  ['Alt-Left', { key: 'ArrowLeft', code: 'ArrowLeft', ...alt }, null],
  ['Ctrl-Alt-Delete', { key: 'Delete', code: 'Delete', ctrlKey: true, altKey: true }, null],
  ['Enter', { key: 'Enter', code: 'Enter' }, ['Enter', 0]],
  ['keypad Enter', { key: 'Enter', code: 'NumpadEnter' }, ['Enter', 0]],
  ['Backspace', { key: 'Backspace', code: 'Backspace' }, ['Backspace', 0]],
  ['Delete', { key: 'Delete', code: 'Delete' }, ['Delete', 0]],
  ['keypad Delete', { key: 'Delete', code: 'NumpadDecimal' }, ['Delete', 0]],
  ['Tab', { key: 'Tab', code: 'Tab' }, ['Tab', 0]],
  ['Shift-Tab', { key: 'Tab', code: 'Tab', ...shift }, ['Tab', 0]],
  ['Esc', { key: 'Escape', code: 'Escape' }, ['Escape', 0]],
  ['Insert', { key: 'Insert', code: 'Insert' }, ['Insert', 0]],
  ['Shift-Insert', { key: 'Insert', code: 'Insert', ...shift }, null],
  ['Ctrl-Insert', { key: 'Insert', code: 'Insert', ...ctrl }, null],
  ['Left', { key: 'ArrowLeft', code: 'ArrowLeft' }, ['Left', 0]],
  ['Right', { key: 'ArrowRight', code: 'ArrowRight' }, ['Right', 0]],
  ['Up', { key: 'ArrowUp', code: 'ArrowUp' }, ['Up', 0]],
  ['Down', { key: 'ArrowDown', code: 'ArrowDown' }, ['Down', 0]],
  ['keypad Left without Num Lock', { key: 'ArrowLeft', code: 'Numpad4' }, ['Left', 0]],
  ['Ctrl-Left', { key: 'ArrowLeft', code: 'ArrowLeft', ...ctrl }, ['CtrlLeft', 0]],
  ['Ctrl-Right', { key: 'ArrowRight', code: 'ArrowRight', ...ctrl }, ['CtrlRight', 0]],
  ['Home', { key: 'Home', code: 'Home' }, ['Home', 0]],
  ['End', { key: 'End', code: 'End' }, ['End', 0]],
  ['Ctrl-End', { key: 'End', code: 'End', ...ctrl }, ['CtrlEnd', 0]],
  ['Ctrl-Home', { key: 'Home', code: 'Home', ...ctrl }, ['Home', 0]],
  ['Page Up', { key: 'PageUp', code: 'PageUp' }, ['PageUp', 0]],
  ['Page Down', { key: 'PageDown', code: 'PageDown' }, ['PageDown', 0]],
  ['Ctrl-Page Down', { key: 'PageDown', code: 'PageDown', ...ctrl }, null],
  ['F1', { key: 'F1', code: 'F1' }, ['F1', 0]],
  ['Shift-F1', { key: 'F1', code: 'F1', ...shift }, ['F1', 0]],
  ['Ctrl-F1', { key: 'F1', code: 'F1', ...ctrl }, ['F1', 0]],
  ['Alt-F1', { key: 'F1', code: 'F1', ...alt }, ['F1', 0]],
  ['F2', { key: 'F2', code: 'F2' }, ['OtherFunction', 2]],
  ['F12', { key: 'F12', code: 'F12' }, ['OtherFunction', 12]],
  ['Ctrl-C', { key: 'c', code: 'KeyC', ...ctrl }, ['Character', 3]],
  ['Ctrl-Shift-C', { key: 'C', code: 'KeyC', ctrlKey: true, shiftKey: true }, null],
  ['Ctrl-C with Caps Lock', { key: 'C', code: 'KeyC', ...ctrl }, ['Character', 3]],
  ['Ctrl-C on a Dvorak layout', { key: 'c', code: 'KeyI', ...ctrl }, ['Character', 3]],
  ['Ctrl-C on a Cyrillic layout', { key: 'с', code: 'KeyC', ...ctrl }, ['Character', 3]],
  ['Ctrl-Break', { key: 'Cancel', code: 'Pause', ...ctrl }, ['Break', 0]],
  ['Ctrl-A', { key: 'a', code: 'KeyA', ...ctrl }, null],
  ['Ctrl-R', { key: 'r', code: 'KeyR', ...ctrl }, null],
  ['Ctrl-V', { key: 'v', code: 'KeyV', ...ctrl }, null],
  ['Ctrl-Z', { key: 'z', code: 'KeyZ', ...ctrl }, null],
  ['Ctrl-H', { key: 'h', code: 'KeyH', ...ctrl }, ['Character', 8]],
  ['Ctrl-I', { key: 'i', code: 'KeyI', ...ctrl }, ['Character', 9]],
  ['Ctrl-J', { key: 'j', code: 'KeyJ', ...ctrl }, ['Character', 10]],
  ['Ctrl-M', { key: 'm', code: 'KeyM', ...ctrl }, ['Character', 13]],
  ['Ctrl-[', { key: '[', code: 'BracketLeft', ...ctrl }, ['Character', 27]],
  ['Ctrl-Space', { key: ' ', code: 'Space', ...ctrl }, null],
  ['Ctrl-L', { key: 'l', code: 'KeyL', ...ctrl }, ['Redraw', 0]],
  ['Ctrl-1', { key: '1', code: 'Digit1', ...ctrl }, null],
  ['Shift alone', { key: 'Shift', code: 'ShiftLeft', ...shift }, null],
  ['Ctrl alone', { key: 'Control', code: 'ControlLeft', ...ctrl }, null],
  ['Caps Lock', { key: 'CapsLock', code: 'CapsLock' }, null],
  ['a dead key', { key: 'Dead', code: 'BracketLeft' }, null],
  ['a key in composition', { key: 'a', code: 'KeyA', isComposing: true }, null],
  ['a key the IME takes', { key: 'Process', code: 'KeyA' }, null],
  ['the context menu key', { key: 'ContextMenu', code: 'ContextMenu' }, null],
  ['Meta with a letter', { key: 'c', code: 'KeyC', metaKey: true }, null],
  ['Meta-Left', { key: 'ArrowLeft', code: 'ArrowLeft', metaKey: true }, null],
];

test('each key gives its game key', () => {
  for (const [what, event, expected] of table) {
    const key = gameKey(event, controls);
    assert.deepEqual(key && [key.name, key.value], expected, what);
  }
});

test('only F2 and beyond keep the browser default', () => {
  for (const [what, event, expected] of table) {
    if (expected === null) continue;
    assert.equal(keepsBrowserDefault(gameKey(event, controls)), expected[0] === 'OtherFunction', what);
  }
});
