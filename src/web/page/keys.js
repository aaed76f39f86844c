// The keyboard as the game knows it: a DOM keydown event, by its key, its
// code and its modifiers, becomes one of the game's keys or nothing. A key
// is { name, value }: the name is the program's own (web_terminal.cpp hands
// over the number of each), the value a character's code point, a control
// character's byte or a function key's number, else 0. Characters go to the
// program by code point, which takes them through code page 437 as the
// terminal does (and refuses the others with the bell).

// Keys that name themselves, whatever the layout, with Shift or without.
const namedKeys = new Map([
  ['Enter', 'Enter'],
  ['Backspace', 'Backspace'],
  ['Tab', 'Tab'],
  ['Escape', 'Escape'],
  ['Delete', 'Delete'],
  ['Insert', 'Insert'],
  ['Home', 'Home'],
  ['End', 'End'],
  ['PageUp', 'PageUp'],
  ['PageDown', 'PageDown'],
  ['ArrowLeft', 'Left'],
  ['ArrowRight', 'Right'],
  ['ArrowUp', 'Up'],
  ['ArrowDown', 'Down'],
  ['Cancel', 'Break'], // Ctrl-Break
]);

// The same keys with Ctrl held, where that makes another game key.
const ctrlKeys = new Map([
  ['ArrowLeft', 'CtrlLeft'],
  ['ArrowRight', 'CtrlRight'],
  ['End', 'CtrlEnd'],
]);

// Control characters that have an editing meaning, as the terminal reads
// them: Ctrl-C is the break key, Ctrl-H Backspace, Ctrl-I Tab, Ctrl-J and
// Ctrl-M Enter, Ctrl-[ Esc. Other Ctrl-letters are plain control characters.
const controlCharacters = new Map([
  [3, 'Break'],
  [8, 'Backspace'],
  [9, 'Tab'],
  [10, 'Enter'],
  [13, 'Enter'],
  [27, 'Escape'],
]);

const key = (name, value = 0) => ({ name, value });

// The control byte a Ctrl combination gives (Ctrl-A is 1, Ctrl-[ is 27), or
// undefined. Letters come from the key where it is a Latin letter and from
// the key's place (its code) on other layouts, as a terminal's Ctrl-C does.
function controlByte(event) {
  const letter = /^[a-z]$/i.test(event.key) ? event.key.toUpperCase() : /^Key([A-Z])$/.exec(event.code)?.[1];
  if (letter !== undefined) return letter.charCodeAt(0) - 64;
  const punctuation = { '@': 0, ' ': 0, '[': 27, '\\': 28, ']': 29, '^': 30, _: 31 };
  return punctuation[event.key];
}

// The game's key for a keydown event, or null for a key the game never sees
// (Shift, Ctrl and the like on their own, dead keys, keys in composition).
export function gameKey(event) {
  const { key: name = '', ctrlKey = false, altKey = false, metaKey = false } = event;
  if (event.isComposing || name === 'Dead' || name === 'Process' || name === 'Unidentified') return null;
  const functionKey = /^F([0-9]{1,2})$/.exec(name);
  if (functionKey) {
    const number = Number(functionKey[1]);
    // F1 quits with Shift, Ctrl or Alt as well.
    return number === 1 ? key('F1') : key('OtherFunction', number);
  }
  if (ctrlKey && !altKey && ctrlKeys.has(name)) return key(ctrlKeys.get(name));
  if (namedKeys.has(name)) return key(namedKeys.get(name));
  if (metaKey) return null;
  // Ctrl with Alt is AltGr on some systems: what it types is a character.
  if (ctrlKey && !altKey) {
    const byte = controlByte(event);
    if (byte === undefined) return null;
    return controlCharacters.has(byte) ? key(controlCharacters.get(byte)) : key('Control', byte);
  }
  const codePoints = [...name];
  if (codePoints.length === 1) return key('Character', codePoints[0].codePointAt(0));
  return null;
}

// Whether the browser should still act on a key the game also gets: F2 and
// beyond mean nothing to the game, so reload, full screen and the like keep
// working. Every other key of the game is the game's alone (F1 opens no help,
// Tab moves no focus, Ctrl-C copies nothing).
export function keepsBrowserDefault(gameKeyValue) {
  return gameKeyValue.name === 'OtherFunction';
}
