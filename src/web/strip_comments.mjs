// Writes a copy of one of the page's scripts without its comments, for a
// smaller download: the comments are for the sources, not for the player.
// The script is parsed (with acorn, which emscripten brings), so only real
// comments go; a comment on lines of its own goes with those lines. Where
// acorn is not to be found, the script is copied as it is.
//
//   node src/web/strip_comments.mjs [--script] IN OUT     (--script: not a module)
import fs from 'node:fs';
import { createRequire } from 'node:module';

// The source without its comments.
export function stripComments(source, { module = true } = {}) {
  let acorn;
  try {
    // Through require, which looks where NODE_PATH says (Debian keeps acorn in /usr/share/nodejs).
    acorn = createRequire(import.meta.url)('acorn');
  } catch {
    return source;
  }
  const comments = [];
  acorn.parse(source, {
    ecmaVersion: 'latest',
    sourceType: module ? 'module' : 'script',
    onComment: (block, text, start, end) => comments.push([start, end]),
  });
  let stripped = '';
  let at = 0;
  for (let [start, end] of comments) {
    // A comment alone on its lines takes the lines with it.
    const lineStart = source.lastIndexOf('\n', start - 1) + 1;
    const lineEnd = source.indexOf('\n', end);
    const before = source.slice(lineStart, start);
    const after = source.slice(end, lineEnd < 0 ? source.length : lineEnd);
    if (before.trim() === '' && after.trim() === '') {
      start = lineStart;
      end = lineEnd < 0 ? source.length : lineEnd + 1;
    } else {
      // After code on its line: the blanks before it go too.
      while (start > at && (source[start - 1] === ' ' || source[start - 1] === '\t')) start--;
    }
    if (start < at) start = at;
    stripped += source.slice(at, start);
    at = end;
  }
  return stripped + source.slice(at);
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fs.realpathSync(new URL(import.meta.url))) {
  const script = process.argv[2] === '--script';
  const [input, output] = process.argv.slice(script ? 3 : 2);
  if (!input || !output) {
    console.error('usage: node strip_comments.mjs [--script] IN OUT');
    process.exit(2);
  }
  fs.writeFileSync(output, stripComments(fs.readFileSync(input, 'utf8'), { module: !script }));
}
