// The 80x25 screen in the page: the program's cells painted on a canvas as
// their code page 437 glyphs, through the glyph table the program hands
// over, and the cursor as an element of its own over them. Every cell is a
// whole number of device pixels, twice as tall as it is wide, and the grid
// keeps its 80 columns and 25 rows at any size: the largest such cell that
// fits is taken. The canvas holds exactly the device pixels the browser
// shows it on, so nothing is scaled or blurred, and it is fitted again when
// the window's size or its pixel ratio changes (zoom, another screen). Only
// the cells that changed since the last paint are drawn again; the cursor
// blinks as an animated image (style.css), so nothing runs for it.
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
// How long the cursor shows steady after it moves, before it blinks again.
const kSteadyMs = 530;

// The canvas for a grid of cells `cellWidth` device pixels wide at `ratio`:
// the fewest whole CSS pixels that hold the grid and are a whole number of
// device pixels, in both units. At a ratio such as 1.5 or 1.25 that is a
// length the ratio divides evenly; where none is near, the grid's own.
function canvasSize(cellWidth, ratio) {
  const side = (devicePixels) => {
    for (let css = Math.ceil(devicePixels / ratio - 1e-9); css < devicePixels / ratio + 64; css++) {
      if (Math.abs(css * ratio - Math.round(css * ratio)) < 1e-6) return [css, Math.round(css * ratio)];
    }
    return [devicePixels / ratio, devicePixels];
  };
  const [cssWidth, width] = side(kColumns * cellWidth);
  const [cssHeight, height] = side(kRows * 2 * cellWidth);
  return { width, height, cssWidth, cssHeight };
}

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
    // Each row's text as shown, made again only when the row changes, so
    // that records of many paints share the rows they have in common.
    this.rowTexts = new Array(kRows).fill(null);
    this.screenRows = null; // the rows last handed out, while none has changed
    this.cellWidth = 0;
    this.cellHeight = 0;
    this.ratio = 1; // of the pixels drawn
    this.steady = null; // the cursor's steady spell after a move
    this.reducedMotion = window.matchMedia?.('(prefers-reduced-motion: reduce)');
    this.watchRatio();
  }

  // Takes the glyph table: the code point shown for each byte.
  setGlyphs(table) {
    this.glyphs = Uint32Array.from(table);
    this.rowTexts.fill(null);
    this.drawAll();
  }

  // A blank screen with the cursor hidden, for a fresh program instance.
  reset() {
    this.cells.fill(0x20);
    this.rowTexts.fill(null);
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
        this.rowTexts[Math.floor(i / kColumns)] = null;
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

  // Sizes the grid to the room it has and draws it all again. The canvas
  // takes a whole number of CSS pixels that is also a whole number of device
  // pixels, so that the browser shows its pixels one for one wherever it
  // lies; the grid fills it from the top left, and what is left over, a few
  // device pixels at most, is background.
  fit() {
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = this.available();
    let cellWidth = Math.max(2, Math.floor(Math.min((width * ratio) / kColumns, (height * ratio) / (2 * kRows))));
    let size = canvasSize(cellWidth, ratio);
    while (cellWidth > 2 && (size.cssWidth > width || size.cssHeight > height)) size = canvasSize(--cellWidth, ratio);
    this.ratio = ratio;
    this.cellWidth = cellWidth;
    this.cellHeight = 2 * cellWidth;
    this.canvas.width = size.width;
    this.canvas.height = size.height;
    this.canvas.style.width = `${size.cssWidth}px`;
    this.canvas.style.height = `${size.cssHeight}px`;
    this.chooseFont();
    this.drawAll();
    this.placeCursor(false);
  }

  // Fits the grid again whenever the pixel ratio changes, with or without a resize.
  watchRatio() {
    const query = window.matchMedia?.(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query?.addEventListener(
      'change',
      () => {
        this.fit();
        this.watchRatio();
      },
      { once: true },
    );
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

  // Draws every cell: the background in one fill, then each glyph.
  drawAll() {
    if (this.cellWidth === 0) return;
    this.context.fillStyle = kBackground;
    this.context.fillRect(0, 0, this.canvas.width, this.canvas.height);
    for (let i = 0; i < kCells; i++) this.drawGlyph(i);
  }

  drawCell(i) {
    if (this.cellWidth === 0) return;
    this.context.fillStyle = kBackground;
    this.context.fillRect(
      (i % kColumns) * this.cellWidth,
      Math.floor(i / kColumns) * this.cellHeight,
      this.cellWidth,
      this.cellHeight,
    );
    this.drawGlyph(i);
  }

  // The glyph of cell `i` over its background.
  drawGlyph(i) {
    const ctx = this.context;
    const w = this.cellWidth;
    const h = this.cellHeight;
    const x = (i % kColumns) * w;
    const y = Math.floor(i / kColumns) * h;
    const codePoint = this.glyphs[this.cells[i]];
    if (codePoint === 0x20 || codePoint === 0xa0) return;
    ctx.fillStyle = kForeground;
    if (!drawBoxGlyph(ctx, codePoint, x, y, w, h)) {
      ctx.fillText(String.fromCodePoint(codePoint), x + w / 2, y + this.baseline, w);
    }
  }

  // Shows the cursor in its shape at its cell, or hides it. A cursor that
  // moved shows steady for a moment, as a text cursor does while typing.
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
    if (moved) this.holdSteady();
  }

  // The cursor's steady spell: its ::before covers the blink for a moment.
  holdSteady() {
    if (this.reducedMotion?.matches) return;
    if (this.steady) {
      this.steady.currentTime = 0;
      this.steady.play();
      return;
    }
    try {
      this.steady = this.cursorElement.animate({ opacity: [1, 1] }, { duration: kSteadyMs, pseudoElement: '::before' });
    } catch {
      this.steady = null; // a browser that cannot animate the ::before: the cursor just blinks
    }
  }

  // The grid's size in device pixels, and its cell's.
  geometry() {
    return {
      width: kColumns * this.cellWidth,
      height: kRows * this.cellHeight,
      cellWidth: this.cellWidth,
      cellHeight: this.cellHeight,
      ratio: this.ratio,
    };
  }

  // The 25 rows as shown: each a string of the 80 glyphs painted.
  screenText() {
    // Unchanged since the last call: the same rows, which records may share.
    if (this.screenRows && !this.rowTexts.includes(null)) return this.screenRows;
    for (let row = 0; row < kRows; row++) {
      if (this.rowTexts[row] !== null) continue;
      const cells = this.cells.subarray(row * kColumns, (row + 1) * kColumns);
      // One flat string, not one joined glyph by glyph.
      this.rowTexts[row] = String.fromCodePoint(...Array.from(cells, (cell) => this.glyphs[cell]));
    }
    this.screenRows = Object.freeze([...this.rowTexts]);
    return this.screenRows;
  }

  // Where the cursor is, 1-based, and how it shows.
  cursor() {
    return { ...this.cursorState };
  }
}
