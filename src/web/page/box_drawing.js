// The line, block and shade glyphs of code page 437 drawn as rectangles and
// patterns on whole device pixels, so that lines meet from cell to cell and
// blocks fill their cells at any size, whatever the font has; each glyph is
// a few fills, whatever the cell's size. Other glyphs are the font's.

// Each box-drawing glyph by the weight of its four arms, up, right, down and
// left: 0 none, 1 a single line, 2 a double line.
const arms = new Map([
  [0x2502, [1, 0, 1, 0]],
  [0x2524, [1, 0, 1, 1]],
  [0x2561, [1, 0, 1, 2]],
  [0x2562, [2, 0, 2, 1]],
  [0x2556, [0, 0, 2, 1]],
  [0x2555, [0, 0, 1, 2]],
  [0x2563, [2, 0, 2, 2]],
  [0x2551, [2, 0, 2, 0]],
  [0x2557, [0, 0, 2, 2]],
  [0x255d, [2, 0, 0, 2]],
  [0x255c, [2, 0, 0, 1]],
  [0x255b, [1, 0, 0, 2]],
  [0x2510, [0, 0, 1, 1]],
  [0x2514, [1, 1, 0, 0]],
  [0x2534, [1, 1, 0, 1]],
  [0x252c, [0, 1, 1, 1]],
  [0x251c, [1, 1, 1, 0]],
  [0x2500, [0, 1, 0, 1]],
  [0x253c, [1, 1, 1, 1]],
  [0x255e, [1, 2, 1, 0]],
  [0x255f, [2, 1, 2, 0]],
  [0x255a, [2, 2, 0, 0]],
  [0x2554, [0, 2, 2, 0]],
  [0x2569, [2, 2, 0, 2]],
  [0x2566, [0, 2, 2, 2]],
  [0x2560, [2, 2, 2, 0]],
  [0x2550, [0, 2, 0, 2]],
  [0x256c, [2, 2, 2, 2]],
  [0x2567, [1, 2, 0, 2]],
  [0x2568, [2, 1, 0, 1]],
  [0x2564, [0, 2, 1, 2]],
  [0x2565, [0, 1, 2, 1]],
  [0x2559, [2, 1, 0, 0]],
  [0x2558, [1, 2, 0, 0]],
  [0x2552, [0, 2, 1, 0]],
  [0x2553, [0, 1, 2, 0]],
  [0x256b, [2, 1, 2, 1]],
  [0x256a, [1, 2, 1, 2]],
  [0x2518, [1, 0, 0, 1]],
  [0x250c, [0, 1, 1, 0]],
]);

// Block glyphs as the part of the cell they fill: x, y, width, height in
// fractions of the cell.
const blocks = new Map([
  [0x2588, [0, 0, 1, 1]],
  [0x2584, [0, 0.5, 1, 0.5]],
  [0x2580, [0, 0, 1, 0.5]],
  [0x258c, [0, 0, 0.5, 1]],
  [0x2590, [0.5, 0, 0.5, 1]],
  [0x25a0, [0.25, 0.375, 0.5, 0.3125]],
]);

// Shades as the pixels lit in each 2x2 square: light, medium, dark. Each is
// drawn as a pattern of that square, repeated from the canvas's corner, so
// that a cell of shade is one fill and a run of shaded cells one even texture.
const shades = new Map([
  [0x2591, [[0, 0]]],
  [
    0x2592,
    [
      [0, 0],
      [1, 1],
    ],
  ],
  [
    0x2593,
    [
      [0, 0],
      [1, 1],
      [1, 0],
    ],
  ],
]);

// The pattern of a shade in the context's present colour, made once.
const shadePatterns = new WeakMap(); // by context: a Map from "code point colour" to its pattern

function shadePattern(ctx, codePoint) {
  let patterns = shadePatterns.get(ctx);
  if (!patterns) shadePatterns.set(ctx, (patterns = new Map()));
  const key = `${codePoint} ${ctx.fillStyle}`;
  let pattern = patterns.get(key);
  if (!pattern) {
    const tile = document.createElement('canvas');
    tile.width = 2;
    tile.height = 2;
    const tileContext = tile.getContext('2d');
    tileContext.fillStyle = ctx.fillStyle;
    for (const [px, py] of shades.get(codePoint)) tileContext.fillRect(px, py, 1, 1);
    pattern = ctx.createPattern(tile, 'repeat');
    patterns.set(key, pattern);
  }
  return pattern;
}

// The spans of the lines of one axis. `before` and `after` are the weights of
// the two arms on this axis (left and right, or up and down), `sideA` and
// `sideB` those of the other axis (up and down, or left and right); `g` is
// the offset of each line of a pair from the centre, `t` a line's thickness,
// `half` half the cell's length on this axis. Each span is [the line's offset
// across, its start, its end], in device pixels from the centre. A line
// runs from a present arm's edge towards the centre and meets the lines of
// the other axis there: a single line, or the outer line of a pair, runs on
// to the far line of the other axis, the inner line of a pair stops at the
// near one, so that corners close and crossings break as the glyph shows.
function lineSpans([before, after], [sideA, sideB], g, t, half) {
  const weight = Math.max(before, after);
  if (weight === 0) return [];
  const acrossWeight = Math.max(sideA, sideB);
  const near = acrossWeight === 2 ? g : 0; // offset of the other axis' lines
  const spans = [];
  for (const offset of weight === 2 ? [-g, g] : [0]) {
    // The arm of the other axis on this line's side, for a line of a pair.
    const sideArm = offset < 0 ? sideA : offset > 0 ? sideB : 0;
    if (before && after) {
      if (sideArm) spans.push([offset, -half, -near + t / 2], [offset, near - t / 2, half]);
      else spans.push([offset, -half, half]);
      continue;
    }
    let reach = 0; // how far past the centre the line runs, towards its missing arm
    if (acrossWeight !== 0) reach = sideArm ? t / 2 - near : near + t / 2;
    spans.push(after ? [offset, -reach, half] : [offset, -half, reach]);
  }
  return spans;
}

// Draws the glyph `codePoint` into the cell at (x, y) of w by h device pixels
// if it is a line, block or shade glyph; false for any other glyph.
export function drawBoxGlyph(ctx, codePoint, x, y, w, h) {
  const block = blocks.get(codePoint);
  if (block) {
    const [bx, by, bw, bh] = block;
    const left = x + Math.round(bx * w);
    const top = y + Math.round(by * h);
    ctx.fillRect(left, top, x + Math.round((bx + bw) * w) - left, y + Math.round((by + bh) * h) - top);
    return true;
  }
  if (shades.has(codePoint)) {
    const colour = ctx.fillStyle;
    ctx.fillStyle = shadePattern(ctx, codePoint);
    ctx.fillRect(x, y, w, h);
    ctx.fillStyle = colour;
    return true;
  }
  const glyphArms = arms.get(codePoint);
  if (!glyphArms) return false;
  const [up, right, down, left] = glyphArms;
  const t = Math.max(1, Math.round(w / 8));
  const g = Math.max(t, Math.round(w / 5));
  const cx = x + Math.floor(w / 2);
  const cy = y + Math.floor(h / 2);
  // Horizontal lines: offsets are rows from the centre, spans columns.
  for (const [offset, from, to] of lineSpans([left, right], [up, down], g, t, w / 2)) {
    const x0 = Math.max(x, Math.round(cx + from));
    const x1 = Math.min(x + w, Math.round(cx + to));
    ctx.fillRect(x0, Math.round(cy + offset - t / 2), x1 - x0, t);
  }
  // Vertical lines: offsets are columns from the centre, spans rows.
  for (const [offset, from, to] of lineSpans([up, down], [left, right], g, t, h / 2)) {
    const y0 = Math.max(y, Math.round(cy + from));
    const y1 = Math.min(y + h, Math.round(cy + to));
    ctx.fillRect(Math.round(cx + offset - t / 2), y0, t, y1 - y0);
  }
  return true;
}
