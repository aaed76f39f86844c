// The screen as text, for screen readers: the rows the program shows, in
// reading order, as a list of lines where blank rows are left out (the
// board's dashes are read as they are), and a polite live region that says
// what each step of the game added or changed: the new prompt, a message, the
// count of demerits, the characters the player typed. An announcement is
// short: the rows that changed, not the screen.

// How many announcements the live region keeps, the newest last.
const kAnnouncementsKept = 4;
// The most lines one announcement reads; a step that writes more (a title,
// say) is told by its first and last line, and the rows hold the rest.
const kLongestAnnouncement = 8;

// What changed from `before` to `after` (rows of text, and the cursor in
// each as { row, column }, 1-based) as lines to announce, or none.
export function announcement(before, after, cursorBefore, cursorAfter) {
  const changed = [];
  for (let row = 0; row < after.length; row++) {
    if (after[row] !== before[row]) changed.push(row);
  }
  if (changed.length === 0) return [];
  const typed = typedText(before, after, changed, cursorBefore, cursorAfter);
  if (typed !== null) return [typed];
  const lines = [];
  for (const row of changed) {
    const text = after[row].trim();
    if (text === '') continue; // a row erased says nothing
    // A count is read with its label, unless the label is new as well.
    const labelShown = changed.includes(row - 1);
    lines.push(isNumber(text) && !labelShown ? withLabel(after, row, text) : text);
  }
  if (lines.length <= kLongestAnnouncement) return lines;
  return [`${lines.length} lines, from: ${lines[0]}`, `to: ${lines.at(-1)}`];
}

// The characters typed or erased at the cursor, where that is the whole of
// the change: one row, the cursor's before and after, edited where the
// cursor was ("blank" for a blank written over a character). Null where the
// change is something else. A blank typed after the last character changes
// nothing on the screen, and is not said.
function typedText(before, after, changed, cursorBefore, cursorAfter) {
  if (changed.length !== 1 || cursorBefore === null || cursorAfter === null) return null;
  const row = changed[0];
  if (cursorBefore.row - 1 !== row || cursorAfter.row - 1 !== row) return null;
  const old = before[row].trimEnd();
  const now = after[row].trimEnd();
  const moved = cursorAfter.column - cursorBefore.column;
  let start = 0;
  while (start < old.length && start < now.length && old[start] === now[start]) start++;
  let end = 0;
  while (end < old.length - start && end < now.length - start && old.at(-1 - end) === now.at(-1 - end)) end++;
  const removed = old.slice(start, old.length - end);
  const added = now.slice(start, now.length - end);
  // Typing writes at the cursor (over a character in overwrite mode);
  // erasing takes the character before it or under it.
  const column = Math.min(cursorBefore.column, cursorAfter.column) - 1;
  if (start < column - removed.length - 1 || start > column + 1) return null;
  if (removed !== '' && added !== '' && !(removed.length === added.length && moved === added.length)) {
    return null;
  }
  const text = (added !== '' ? added : removed).trim();
  return text === '' ? 'blank' : text;
}

function isNumber(text) {
  return /^-?[0-9]+$/.test(text);
}

// A number read with the label above it ("DEMERIT COUNT 2"): the rows just
// above the number that hold text over the same columns.
function withLabel(rows, row, text) {
  const start = rows[row].search(/\S/);
  const end = start + text.length;
  const label = [];
  for (let above = row - 1; above >= 0 && label.length < 2; above--) {
    const line = rows[above];
    const first = line.search(/\S/);
    if (first < 0 || first > end || first + line.trim().length < start) break;
    label.unshift(line.trim());
  }
  return [...label, text].join(' ');
}

export class ScreenText {
  // `rowsElement` holds one element per row; `liveElement` is the live region.
  constructor(rowsElement, liveElement) {
    this.rowsElement = rowsElement;
    this.liveElement = liveElement;
    this.rows = [];
    this.cursor = null;
  }

  // A fresh instance: no rows, nothing said.
  reset() {
    this.rows = [];
    this.cursor = null;
    this.rowsElement.replaceChildren();
    this.liveElement.replaceChildren();
  }

  // Takes the screen the program presented (rows of text, the cursor where
  // it shows or null): updates the rows that changed and announces the change.
  update(rows, cursor) {
    const before = this.rows.length === rows.length ? this.rows : rows.map(() => '');
    const lines = announcement(before, rows, this.cursor, cursor);
    this.showRows(before, rows);
    this.rows = rows.slice();
    this.cursor = cursor;
    if (lines.length > 0) this.announce(lines);
  }

  // Each row is an element of its own, hidden while blank, so that reading
  // stays in place where other rows change.
  showRows(before, rows) {
    while (this.rowsElement.children.length < rows.length) {
      const line = document.createElement('p');
      line.hidden = true;
      this.rowsElement.append(line);
    }
    for (let row = 0; row < rows.length; row++) {
      if (this.rowsElement.children.length === rows.length && rows[row] === before[row] && this.rows.length > 0)
        continue;
      const line = this.rowsElement.children[row];
      const text = rows[row].trim();
      line.hidden = text === '';
      line.textContent = text;
    }
  }

  // Adds one announcement, its lines read together, to the live region,
  // which keeps the last few.
  announce(lines) {
    const step = document.createElement('div');
    for (const text of lines) {
      const line = document.createElement('p');
      line.textContent = text;
      step.append(line);
    }
    this.liveElement.append(step);
    while (this.liveElement.children.length > kAnnouncementsKept) this.liveElement.firstElementChild.remove();
  }
}
