// Where the grid goes on the page. Where the whole grid fits the window at a
// readable size it does; on a small screen held sideways the grid fills the
// width instead and the page scrolls, and held upright it fills the width as
// well (the most it can) and the page says that landscape reads better; the
// player can always zoom. When a soft keyboard opens over the page, the row
// of on-screen keys stays just above it and the page scrolls the game's
// cursor (the row being typed) into view. All of it happens on the window's
// and the visual viewport's own events: nothing runs in between.

// The narrowest cell, in CSS pixels, that is read with ease (text of about
// 13 pixels); a grid that would be smaller fills the width instead.
export const kReadableCellWidth = 8;
const kColumns = 80;
const kRows = 25;

// The room the grid may take in a window of `width` x `height` CSS pixels
// with `reserved` pixels of height taken by the rest of the page: the whole
// window's height where the grid fits at a readable size, else an unbounded
// height (the grid then fills the width). `upright` says whether the window
// is taller than wide and the grid below a readable size: the page then
// suggests landscape.
export function roomForGrid(width, height, reserved) {
  const room = { width, height: Math.max(0, height - reserved) };
  const fitted = Math.min(room.width / kColumns, room.height / (2 * kRows));
  if (fitted >= kReadableCellWidth) return { ...room, upright: false };
  return { width, height: Infinity, upright: height > width };
}

export class ScreenLayout {
  // `stage` holds the page, `hint` is the landscape suggestion, `keyRow`
  // the on-screen keys and `mark` an element the page keeps on the game's
  // cursor. `reserved()` tells the height the page takes beside the grid.
  constructor({ stage, hint, keyRow, mark }, reserved) {
    this.stage = stage;
    this.hint = hint;
    this.keyRow = keyRow;
    this.mark = mark;
    this.reserved = reserved;
    this.followViewport = this.followViewport.bind(this);
    window.visualViewport?.addEventListener('resize', this.followViewport);
    window.visualViewport?.addEventListener('scroll', this.followViewport);
  }

  // The room for the grid now, in CSS pixels; shows or hides the hint.
  room() {
    const room = roomForGrid(window.innerWidth, window.innerHeight, this.reserved());
    this.hint.hidden = !room.upright;
    return room;
  }

  // The key row keeps clear of the bottom of the page it sits over.
  placeKeyRow() {
    this.stage.style.paddingBottom = this.keyRow.hidden ? '' : `${this.keyRow.offsetHeight}px`;
  }

  // Keeps the key row at the bottom of what shows (above a soft keyboard)
  // and the cursor's row in view.
  followViewport() {
    const viewport = window.visualViewport;
    if (viewport && !this.keyRow.hidden) {
      const hiddenBelow = window.innerHeight - (viewport.offsetTop + viewport.height);
      this.keyRow.style.transform = hiddenBelow > 0.5 ? `translateY(${-hiddenBelow}px)` : '';
    }
    this.showCursor();
  }

  // Places the mark on the cursor's cell (left, top and height in CSS pixels
  // within the grid); scrolls it into view where it left the view.
  placeMark(left, top, height) {
    const style = this.mark.style;
    style.left = `${left}px`;
    style.top = `${top}px`;
    style.height = `${height}px`;
    this.showCursor();
  }

  showCursor() {
    const viewport = window.visualViewport;
    const rect = this.mark.getBoundingClientRect();
    const top = viewport ? viewport.offsetTop : 0;
    const bottom = top + (viewport ? viewport.height : window.innerHeight) - this.keyRowHeight();
    if (rect.height === 0 || (rect.top >= top && rect.bottom <= bottom)) return;
    this.mark.style.scrollMarginBottom = `${this.keyRowHeight() + 4}px`;
    this.mark.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  keyRowHeight() {
    return this.keyRow.hidden ? 0 : this.keyRow.offsetHeight;
  }
}
