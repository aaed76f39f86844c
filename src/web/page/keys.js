// The keyboard as the game knows it: a DOM keydown event, by its key, its
// code and its modifiers, becomes one of the game's keys or nothing. A key
// is { name, value }: the name is the program's own (web_terminal.cpp hands
// over the number of each), the value a character's code point or a
// function key's number, else 0. Characters go to the program by code point,
// control characters (Ctrl and a letter) included, and the program reads
// them with the game's one key table, as the terminal does: Ctrl-C is the
// break key, Ctrl-H Backspace, characters beyond ASCII their code page 437
// byte (and the others are refused with the bell). The program hands the
// page what each control character means (`controls`, a Map from the byte to
// the name of its key, or "Redraw"), so the page sends only those the game
// reads and leaves the others to the browser; Ctrl-L is the page's own: it
// redraws the screen.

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

// The game's key for a keydown event, or null for a key the game never sees:
// Shift, Ctrl and the like on their own, dead keys, keys in composition, and
// every combination the game has no use for, which the browser and the
// system keep (back and forward, the menus, reload, find, print, paste, the
// tabs, the developer tools).
export function gameKey(event, controls = new Map()) {
  const { key: name = '', ctrlKey = false, altKey = false, metaKey = false, shiftKey = false } = event;
  if (event.isComposing || name === 'Dead' || name === 'Process' || name === 'Unidentified') return null;
  const functionKey = /^F([0-9]{1,2})$/.exec(name);
  if (functionKey) {
    const number = Number(functionKey[1]);
    // F1 quits with Shift, Ctrl or Alt as well.
    return number === 1 ? key('F1') : key('OtherFunction', number);
  }
  // Meta and Alt combinations are the browser's; Ctrl with Alt is AltGr on
  // some systems, where what it types is a character.
  if (metaKey || (altKey && !ctrlKey)) return null;
  if (namedKeys.has(name)) {
    if (altKey) return null;
    // Shift-Insert pastes, Ctrl-Insert copies, Ctrl-Page Up and Down change tabs.
    if (name === 'Insert' && (shiftKey || ctrlKey)) return null;
    if (ctrlKey && (name === 'PageUp' || name === 'PageDown')) return null;
    return key(ctrlKey && ctrlKeys.has(name) ? ctrlKeys.get(name) : namedKeys.get(name));
  }
  if (ctrlKey && !altKey) {
    const byte = controlByte(event);
    // Ctrl-Shift and a letter is the browser's (its tools, a fresh reload).
    if (byte === undefined || (shiftKey && byte >= 1 && byte <= 26)) return null;
    const meaning = controls.get(byte);
    if (meaning === 'Redraw') return key('Redraw');
    // A control character the game would only refuse is left to the browser.
    return meaning === undefined || meaning === 'Control' ? null : key('Character', byte);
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
