// The development server of the page: it serves one folder on 127.0.0.1
// and nothing else, as any static host would serve the built page. Only
// files inside the folder are ever read: a path is taken apart into its
// segments, and one that is malformed, names a parent or hides a slash or
// a NUL is refused; a link that leads out of the folder is not followed.
// Text, scripts and the program are sent compressed (brotli where the
// client takes it, else gzip), every file with an ETag and a Last-Modified
// date so that a revalidation is answered 304 with no body. Whatever a
// request holds, the server answers it and goes on.
//
//   node src/web/serve.mjs FOLDER [PORT]     (port 0 or none: any free port)
//
// As a module, startServer(folder, port) resolves to { server, url }.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const mediaTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=cp437',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};
// What gains from compression; images of their own are compressed already.
const compressible = new Set(['.html', '.css', '.js', '.mjs', '.json', '.webmanifest', '.wasm', '.txt', '.svg']);
// The longest request target taken; a longer one is refused unread.
const kLongestTarget = 2048;
// Brotli's quality: close to its best, and quick enough for the page's files.
const kBrotliQuality = 9;

// The file that the request target names inside `root` (a real path), or
// the status that refuses it.
async function fileOf(root, target) {
  if (target.length > kLongestTarget || !target.startsWith('/')) return { status: 400 };
  const pathname = target.split(/[?#]/, 1)[0];
  const segments = [];
  for (const raw of pathname.slice(1).split('/')) {
    let segment;
    try {
      segment = decodeURIComponent(raw);
    } catch {
      return { status: 400 };
    }
    // A slash, a backslash or a NUL that was encoded, and the names of the folder and its parent.
    if (/[/\\\0]/.test(segment) || segment === '.' || segment === '..') return { status: 400 };
    segments.push(segment);
  }
  // A folder's own page is its index.html; a folder itself is not served.
  if (segments.at(-1) === '') segments[segments.length - 1] = 'index.html';
  // Empty segments (a doubled slash) and hidden files name nothing here.
  if (segments.some((segment) => segment === '' || segment.startsWith('.'))) return { status: 404 };
  let file;
  try {
    file = await fs.promises.realpath(path.join(root, ...segments));
  } catch {
    return { status: 404 };
  }
  // A link may lead anywhere: only what really lies inside the folder is read.
  if (!file.startsWith(root + path.sep)) return { status: 404 };
  return { file };
}

// The client's preferred encoding of those the server has: 'br', 'gzip' or null.
function chooseEncoding(acceptEncoding = '') {
  const accepted = new Map();
  for (const part of acceptEncoding.toLowerCase().split(',')) {
    const [name, ...parameters] = part.trim().split(';');
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    accepted.set(name, q === undefined ? 1 : Number(q.slice(2)) || 0);
  }
  if (accepted.get('br') > 0 && typeof zlib.brotliCompressSync === 'function') return 'br';
  if (accepted.get('gzip') > 0) return 'gzip';
  return null;
}

function compress(bytes, encoding) {
  if (encoding === 'br') {
    return zlib.brotliCompressSync(bytes, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: kBrotliQuality,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    });
  }
  return zlib.gzipSync(bytes, { level: 9 });
}

// Whether a request's validators say the client holds this version of the file.
function unchanged(request, etag, modified) {
  const ifNoneMatch = request.headers['if-none-match'];
  if (ifNoneMatch !== undefined) {
    const strip = (tag) => tag.trim().replace(/^W\//, '');
    return ifNoneMatch.trim() === '*' || ifNoneMatch.split(',').some((tag) => strip(tag) === etag);
  }
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return !Number.isNaN(since) && Math.floor(modified / 1000) * 1000 <= since;
}

export function startServer(folder, port = 0) {
  const root = fs.realpathSync(path.resolve(folder));
  // The files read, by real path: their bytes and compressed forms, while
  // their size and modification time stay the same.
  const files = new Map();

  async function contentOf(file, stats) {
    let entry = files.get(file);
    if (!entry || entry.size !== stats.size || entry.modified !== stats.mtimeMs) {
      entry = { size: stats.size, modified: stats.mtimeMs, bytes: await fs.promises.readFile(file), encoded: {} };
      files.set(file, entry);
    }
    return entry;
  }

  async function answer(request, response) {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { allow: 'GET, HEAD' }).end();
      return;
    }
    const { file, status } = await fileOf(root, request.url);
    const stats = file && (await fs.promises.stat(file).catch(() => null));
    if (!stats?.isFile()) {
      response.writeHead(status ?? 404, { 'content-type': 'text/plain' }).end(status === 400 ? '' : 'not found\n');
      return;
    }
    const extension = path.extname(file).toLowerCase();
    const encoding = compressible.has(extension) ? chooseEncoding(request.headers['accept-encoding']) : null;
    const modified = stats.mtimeMs;
    // One tag per version of the file and per encoding, as each is a body of its own.
    const etag = `"${stats.size.toString(16)}-${Math.floor(modified).toString(16)}${encoding ? `-${encoding}` : ''}"`;
    const headers = {
      'content-type': mediaTypes[extension] ?? 'application/octet-stream',
      'cache-control': 'no-cache',
      etag,
      'last-modified': new Date(modified).toUTCString(),
      'x-content-type-options': 'nosniff',
    };
    if (compressible.has(extension)) headers.vary = 'Accept-Encoding';
    if (unchanged(request, etag, modified)) {
      response.writeHead(304, headers).end();
      return;
    }
    const entry = await contentOf(file, stats);
    let body = entry.bytes;
    if (encoding) {
      entry.encoded[encoding] ??= compress(entry.bytes, encoding);
      body = entry.encoded[encoding];
      headers['content-encoding'] = encoding;
    }
    headers['content-length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  }

  const server = http.createServer((request, response) => {
    answer(request, response).catch(() => {
      // A file that went away or could not be read mid-answer.
      if (response.headersSent) response.destroy();
      else response.writeHead(500).end();
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, port = '0'] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  const { url } = await startServer(folder, Number(port));
  console.log(`Hidden Verse is served at ${url} (Ctrl-C stops the server)`);
}
