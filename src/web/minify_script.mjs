// Writes a smaller copy of one of the page's scripts, for a smaller
// download: the comments and the long names are for the sources, not for
// the player. Minified by terser (Debian's node-terser) where it is
// installed; else only without its comments (parsed with acorn, which
// emscripten brings); else copied as it is.
//
//   node src/web/minify_script.mjs [--script] IN OUT     (--script: not a module)
import fs from 'node:fs';
import { createRequire } from 'node:module';

// Through require, which looks where NODE_PATH says (Debian keeps its
// JavaScript modules in /usr/share/nodejs); null where it is not installed.
function load(name) {
  try {
    return createRequire(import.meta.url)(name);
  } catch {
    return null;
  }
}

// The source minified, or at least without its comments.
export async function minifyScript(source, { module = true } = {}) {
  const terser = load('terser');
  if (terser === null) return stripComments(source, { module });
  const { code } = await terser.minify(source, {
    module,
    ecma: 2020,
    compress: { passes: 2 },
    format: { comments: false },
  });
  return code;
}

// The source without its comments; a comment on lines of its own goes with
// those lines.
export function stripComments(source, { module = true } = {}) {
  const acorn = load('acorn');
  if (acorn === null) return source;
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
    console.error('usage: node minify_script.mjs [--script] IN OUT');
    process.exit(2);
  }
  fs.writeFileSync(output, await minifyScript(fs.readFileSync(input, 'utf8'), { module: !script }));
}
