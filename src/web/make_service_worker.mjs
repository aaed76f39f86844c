// Writes the page's service worker for one build: the template
// (page/service_worker.js) with its build line filled in, the version a
// hash of the files it keeps, so that any change to any of them makes a new
// service worker and a new cache; minified, as the page's other scripts.
//
//   node src/web/make_service_worker.mjs TEMPLATE FOLDER FILE...
//
// FOLDER is the built page; each FILE is a path in it, written into the
// service worker's list as it is given ('./' for the folder's own page).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { minifyScript } from './minify_script.mjs';

const [template, folder, ...files] = process.argv.slice(2);
if (!template || !folder || files.length === 0) {
  console.error('usage: node make_service_worker.mjs TEMPLATE FOLDER FILE...');
  process.exit(2);
}
const hash = crypto.createHash('sha256');
for (const file of files) {
  hash.update(`${file}\n`);
  hash.update(fs.readFileSync(path.join(folder, file.endsWith('/') ? `${file}index.html` : file)));
}
const build = { version: hash.digest('hex').slice(0, 16), files };
const source = fs.readFileSync(template, 'utf8');
const line = /^const build = .*;$/m;
if (!line.test(source)) {
  console.error(`${template}: no build line to fill in`);
  process.exit(1);
}
// The build line stays first and as written, outside what the minifier
// sees, so that the minifier cannot fold the template's values into the code.
const rest = await minifyScript(source.replace(line, ''), { module: false });
fs.writeFileSync(path.join(folder, 'service_worker.js'), `const build = ${JSON.stringify(build)};\n${rest}`);
