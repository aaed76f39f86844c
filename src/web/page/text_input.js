// The page's own text field, where the game's keys arrive: a transparent
// textarea over the whole grid, which takes the focus while the game runs,
// so that a tap opens the soft keyboard and a long press or the context menu
// offers to paste. What the field is given becomes the game's keys, one
// character at a time, as if typed: inserted text (soft keyboards, input
// methods at the end of a composition, paste, drop), deletions (Backspace,
// Delete) and line breaks (Enter). The field is kept empty, so nothing is
// ever taken twice; a hardware key the page reads from its keydown never
// reaches it. Its caret sits on the game's cursor, where an input method
// shows what it composes.

// The most characters taken from one paste or drop: a few answers' worth.
// The line editor refuses a 256th character with the bell, and a paste of a
// book would ring it for every character after.
export const kLongestPaste = 1024;

const key = (name, value = 0) => ({ name, value });

// The game's keys for a text the field was given: a line break of any kind
// is Enter, every other character goes by its code point, as typed.
export function keysForText(text, longest = Infinity) {
  const keys = [];
  for (const character of text.replace(/\r\n?/g, '\n')) {
    if (keys.length >= longest) break;
    keys.push(character === '\n' ? key('Enter') : key('Character', character.codePointAt(0)));
  }
  return keys;
}

// The game's keys for an input event's kind and text, or null for a kind
// that gives no key (undo, formatting and the like).
export function keysForInput(inputType, text) {
  switch (inputType) {
    case 'insertText':
    case 'insertReplacementText':
    case 'insertFromComposition':
      return keysForText(text);
    case 'insertFromPaste':
    case 'insertFromPasteAsQuotation':
    case 'insertFromDrop':
    case 'insertFromYank':
      return keysForText(text, kLongestPaste);
    case 'insertLineBreak':
    case 'insertParagraph':
      return [key('Enter')];
    case 'deleteContentBackward':
    case 'deleteWordBackward':
    case 'deleteSoftLineBackward':
    case 'deleteHardLineBackward':
      return [key('Backspace')];
    case 'deleteContentForward':
    case 'deleteWordForward':
    case 'deleteSoftLineForward':
    case 'deleteHardLineForward':
      return [key('Delete')];
    default:
      return null;
  }
}

export class TextInput {
  // `field` is the textarea; `onKeys(keys)` takes the game's keys it gives.
  constructor(field, onKeys) {
    this.field = field;
    this.onKeys = onKeys;
    this.composing = false;
    field.addEventListener('beforeinput', (event) => this.beforeInput(event));
    field.addEventListener('input', (event) => this.input(event));
    field.addEventListener('compositionstart', () => this.setComposing(true));
    field.addEventListener('compositionend', (event) => this.compositionEnd(event));
    field.addEventListener('paste', (event) => this.paste(event));
  }

  focus() {
    this.field.focus({ preventScroll: true });
  }

  hasFocus() {
    return document.activeElement === this.field;
  }

  // Puts the caret on the grid's cell at `left`, `top` (CSS pixels) with
  // the cell's height, so what an input method composes shows there.
  placeCaret(left, top, cellHeight) {
    const style = this.field.style;
    style.paddingLeft = `${left}px`;
    style.paddingTop = `${top}px`;
    style.fontSize = `${Math.max(8, Math.round(cellHeight * 0.8))}px`;
    style.lineHeight = `${cellHeight}px`;
  }

  // Text that is being composed is the input method's until it ends.
  beforeInput(event) {
    if (this.composing || event.isComposing || event.inputType === 'insertCompositionText') return;
    const text = event.data ?? event.dataTransfer?.getData('text/plain') ?? '';
    const keys = keysForInput(event.inputType, text);
    const deletion = event.inputType.startsWith('delete');
    if (event.cancelable) {
      event.preventDefault();
      if (keys !== null) this.onKeys(keys);
    } else if (deletion) {
      // The field is empty: a deletion it cannot refuse changes nothing, and
      // its key goes to the game here. An insertion shows in the input event.
      this.onKeys(keys);
    }
  }

  // Whatever reached the field after all (an insertion that could not be
  // refused) is taken from it, and the field emptied again.
  input(event) {
    if (this.composing || event.isComposing) return;
    this.takeValue();
  }

  compositionEnd(event) {
    this.setComposing(false);
    // The composed text is in the field by now: the game gets it from the event.
    this.field.value = '';
    if (event.data) this.onKeys(keysForText(event.data));
  }

  paste(event) {
    event.preventDefault();
    this.onKeys(keysForText(event.clipboardData?.getData('text/plain') ?? '', kLongestPaste));
  }

  takeValue() {
    const text = this.field.value;
    if (text === '') return;
    this.field.value = '';
    this.onKeys(keysForText(text, kLongestPaste));
  }

  setComposing(composing) {
    this.composing = composing;
    this.field.classList.toggle('composing', composing);
  }
}
