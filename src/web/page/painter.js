// The 80x25 screen in the page: the program's cells painted on a canvas as
// their code page 437 glyphs, through the glyph table the program hands
// over, and the cursor as an element of its own over them. Every cell is a
// whole number of device pixels, twice as tall as it is wide, and the grid
// keeps its 80 columns and 25 rows at any size: the largest such cell that
// fits is taken. Only the cells that changed since the last paint are drawn
// again; the cursor blinks by a CSS animation, so no timer runs for it.
import { drawBoxGlyph } from './box_drawing.js';

export const kRows = 25;
export const kColumns = 80;
const kCells = kRows * kColumns;
const kForeground = '#aaaaaa';
const kBackground = '#000000';
const kFontFamily = '"DejaVu Sans Mono", "Liberation Mono", "Menlo", "Consolas", monospace';
// The share of the cell's height the cursor covers: the bottom two of 16
// rows normally, the lower half in insert mode.
const kCursorShare = { normal: 2 / 16, insert: 1 / 2 };

export class Painter {
  // `canvas` holds the cells, `cursor` is the cursor's element; `available`
  // tells the room the screen may take, in CSS pixels: { width, height }.
  constructor(canvas, cursor, available) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.cursorElement = cursor;
    this.available = available;
    this.glyphs = new Uint32Array(256).fill(0x20);
    this.cells = new Uint8Array(kCells).fill(0x20); // what is painted
    this.cursorState = { row: 1, column: 1, visible: false, insert: false };
    this.cellWidth = 0;
    this.cellHeight = 0;
  }

  // Takes the glyph table: the code point shown for each byte.
  setGlyphs(table) {
    this.glyphs = Uint32Array.from(table);
    this.drawAll();
  }

  // A blank screen with the cursor hidden, for a fresh program instance.
  reset() {
    this.cells.fill(0x20);
    this.cursorState = { row: 1, column: 1, visible: false, insert: false };
    this.drawAll();
    this.placeCursor(true);
  }

  // Paints the program's screen: the changed cells, then the cursor.
  // Returns how many cells were drawn.
  paint(cells, row, column, visible, insert) {
    let drawn = 0;
    for (let i = 0; i < kCells; i++) {
      if (cells[i] !== this.cells[i]) {
        this.cells[i] = cells[i];
        this.drawCell(i);
        drawn++;
      }
    }
    const before = this.cursorState;
    const moved = before.row !== row || before.column !== column || before.insert !== insert || !before.visible;
    this.cursorState = { row, column, visible, insert };
    this.placeCursor(moved);
    return drawn;
  }

  // Sizes the grid to the room it has and draws it all again.
  fit() {
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = this.available();
    const cellWidth = Math.max(2, Math.floor(Math.min((width * ratio) / kColumns, (height * ratio) / (2 * kRows))));
    this.ratio = ratio;
    this.cellWidth = cellWidth;
    this.cellHeight = 2 * cellWidth;
    this.canvas.width = kColumns * this.cellWidth;
    this.canvas.height = kRows * this.cellHeight;
    this.canvas.style.width = `${this.canvas.width / ratio}px`;
    this.canvas.style.height = `${this.canvas.height / ratio}px`;
    this.chooseFont();
    this.drawAll();
    this.placeCursor(false);
  }

  // The font size whose advance fills a cell's width, and its baseline.
  chooseFont() {
    const ctx = this.context;
    ctx.font = `100px ${kFontFamily}`;
    const advance = ctx.measureText('M').width / 100 || 0.6;
    this.fontSize = Math.min(Math.floor(this.cellWidth / advance), Math.floor(this.cellHeight * 0.9));
    ctx.font = `${this.fontSize}px ${kFontFamily}`;
    const metrics = ctx.measureText('Mg');
    const ascent = metrics.fontBoundingBoxAscent ?? this.fontSize * 0.8;
    const descent = metrics.fontBoundingBoxDescent ?? this.fontSize * 0.2;
    this.baseline = Math.round((this.cellHeight - ascent - descent) / 2 + ascent);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'alphabetic';
  }

  drawAll() {
    if (this.cellWidth === 0) return;
    for (let i = 0; i < kCells; i++) this.drawCell(i);
  }

  drawCell(i) {
    if (this.cellWidth === 0) return;
    const ctx = this.context;
    const w = this.cellWidth;
    const h = this.cellHeight;
    const x = (i % kColumns) * w;
    const y = Math.floor(i / kColumns) * h;
    ctx.fillStyle = kBackground;
    ctx.fillRect(x, y, w, h);
    const codePoint = this.glyphs[this.cells[i]];
    if (codePoint === 0x20 || codePoint === 0xa0) return;
    ctx.fillStyle = kForeground;
    if (!drawBoxGlyph(ctx, codePoint, x, y, w, h)) {
      ctx.fillText(String.fromCodePoint(codePoint), x + w / 2, y + this.baseline, w);
    }
  }

  // Shows the cursor in its shape at its cell, or hides it. A cursor that
  // moved starts its blink again, on, as a text cursor does while typing.
  placeCursor(moved) {
    const { row, column, visible, insert } = this.cursorState;
    const style = this.cursorElement.style;
    if (!visible || this.cellWidth === 0) {
      style.display = 'none';
      return;
    }
    const ratio = this.ratio;
    const share = insert ? kCursorShare.insert : kCursorShare.normal;
    const height = Math.max(1, Math.round(this.cellHeight * share));
    style.display = 'block';
    style.left = `${((column - 1) * this.cellWidth) / ratio}px`;
    style.top = `${(row * this.cellHeight - height) / ratio}px`;
    style.width = `${this.cellWidth / ratio}px`;
    style.height = `${height / ratio}px`;
    if (moved) for (const animation of this.cursorElement.getAnimations()) animation.currentTime = 0;
  }

  // The grid's size in device pixels, and its cell's.
  geometry() {
    return {
      width: this.canvas.width,
      height: this.canvas.height,
      cellWidth: this.cellWidth,
      cellHeight: this.cellHeight,
      ratio: this.ratio,
    };
  }

  // The 25 rows as shown: each a string of the 80 glyphs painted.
  screenText() {
    const rows = [];
    for (let row = 0; row < kRows; row++) {
      let text = '';
      for (let column = 0; column < kColumns; column++) {
        text += String.fromCodePoint(this.glyphs[this.cells[row * kColumns + column]]);
      }
      rows.push(text);
    }
    return rows;
  }

  // Where the cursor is, 1-based, and how it shows.
  cursor() {
    return { ...this.cursorState };
  }
}
