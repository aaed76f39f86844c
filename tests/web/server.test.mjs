// The page's development server, request by request: what it serves, what
// it refuses (malformed and hostile paths, folders, links out of its
// folder), how it compresses, and how it answers a revalidation. The
// requests go out exactly as written, unnormalised, as a hostile client
// would send them; the server must answer each and stay up.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';

import { startServer } from '../../src/web/serve.mjs';

// A served folder, and beside it what must never be served.
const place = fs.mkdtempSync(path.join(os.tmpdir(), 'hiddenverse-serve-'));
const root = path.join(place, 'site');
const page = '<!doctype html><title>page</title>' + ' the page'.repeat(200);
const script = 'export const word = "hidden";\n'.repeat(100);
const image = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4]);

let server;
let port;
before(async () => {
  fs.mkdirSync(path.join(root, 'sub'), { recursive: true });
  fs.mkdirSync(path.join(place, 'site-secret'));
  fs.writeFileSync(path.join(root, 'index.html'), page);
  fs.writeFileSync(path.join(root, 'app.js'), script);
  fs.writeFileSync(path.join(root, 'icon.png'), image);
  fs.writeFileSync(path.join(root, 'sub', 'note.txt'), 'a note\n');
  fs.writeFileSync(path.join(root, '.hidden'), 'hidden\n');
  fs.writeFileSync(path.join(place, 'secret.txt'), 'secret\n');
  fs.writeFileSync(path.join(place, 'site-secret', 'secret.txt'), 'secret\n');
  fs.symlinkSync(path.join(place, 'secret.txt'), path.join(root, 'outside.txt'));
  fs.symlinkSync(path.join(place, 'site-secret'), path.join(root, 'outer'));
  fs.symlinkSync('app.js', path.join(root, 'inside.js'));
  ({ server } = await startServer(root));
  port = server.address().port;
});
after(() => {
  server?.close();
  fs.rmSync(place, { recursive: true, force: true });
});

// Sends one request with `target` as it is written; resolves to its status,
// headers and body (the bytes as sent, still compressed).
function send(target, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(
      { host: '127.0.0.1', port, method, path: target, headers, agent: false },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () =>
          resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }),
        );
      },
    );
    request.on('error', reject);
    request.end();
  });
}

test('each request gets its answer, and the server stays up', async (t) => {
  // [what is asked, the request target, the method, the status, the body or null]
  const table = [
    ['the page', '/', 'GET', 200, page],
    ['the page by name, with a query', '/index.html?level=2', 'GET', 200, page],
    ['a script', '/app.js', 'GET', 200, script],
    ['a file in a folder', '/sub/note.txt', 'GET', 200, 'a note\n'],
    ['a link that stays in the folder', '/inside.js', 'GET', 200, script],
    ['only the head of the page', '/', 'HEAD', 200, ''],
    ['a missing file', '/nothing.js', 'GET', 404, null],
    ['a folder', '/sub', 'GET', 404, null],
    ['a folder without an index', '/sub/', 'GET', 404, null],
    ['a doubled slash', '//app.js', 'GET', 404, null],
    ['a hidden file', '/.hidden', 'GET', 404, null],
    ['a link out of the folder', '/outside.txt', 'GET', 404, null],
    ['a link to a folder beside it', '/outer/secret.txt', 'GET', 404, null],
    ['a NUL', '/%00', 'GET', 400, null],
    ['a NUL inside a name', '/app.js%00.html', 'GET', 400, null],
    ['the parent', '/../secret.txt', 'GET', 400, null],
    ['the parent, encoded', '/%2e%2e/secret.txt', 'GET', 400, null],
    ['the parent from a folder, encoded', '/sub/%2E%2E/%2E%2E/secret.txt', 'GET', 400, null],
    ['the folder itself', '/./app.js', 'GET', 400, null],
    ['an encoded slash', '/sub%2Fnote.txt', 'GET', 400, null],
    ['an encoded slash to the parent', '/%2e%2e%2fsecret.txt', 'GET', 400, null],
    ['an encoded backslash', '/..%5Csecret.txt', 'GET', 400, null],
    ['a broken escape', '/%E0%A4%A', 'GET', 400, null],
    ['a path of 10 kB', `/${'a'.repeat(10240)}`, 'GET', 400, null],
    ['a full URL as the target', `http://127.0.0.1:1/index.html`, 'GET', 400, null],
    ['a method that is not served', '/', 'POST', 405, null],
    ['another', '/app.js', 'DELETE', 405, null],
  ];
  for (const [what, target, method, status, body] of table) {
    await t.test(what, async () => {
      const answer = await send(target, { method });
      assert.equal(answer.status, status);
      if (body !== null) assert.equal(answer.body.toString(), body);
      if (status !== 200) assert.ok(!answer.body.includes('secret'));
    });
  }
  await t.test('a head has the length of the body it stands for', async () => {
    assert.equal((await send('/', { method: 'HEAD' })).headers['content-length'], String(page.length));
  });
  await t.test('a request the HTTP parser refuses', async () => {
    const net = await import('node:net');
    const reply = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () =>
        socket.end('GET / HTTP/1.1\r\nHost: x\r\nBroken header\r\n\r\n'),
      );
      let text = '';
      socket.on('data', (chunk) => (text += chunk));
      socket.on('close', () => resolve(text));
    });
    assert.match(reply, /^HTTP\/1\.1 400/);
  });
  assert.equal((await send('/')).status, 200, 'still serving');
});

test('what compresses is sent compressed, in the encoding the client takes', async (t) => {
  // [Accept-Encoding, the path, the encoding sent or undefined]
  const table = [
    ['gzip, deflate, br', '/app.js', 'br'],
    ['gzip', '/app.js', 'gzip'],
    ['br;q=0, gzip;q=0.5', '/', 'gzip'],
    ['identity', '/app.js', undefined],
    ['', '/app.js', undefined],
    ['gzip, br', '/icon.png', undefined],
  ];
  for (const [accept, target, encoding] of table) {
    await t.test(`${target} for "${accept}"`, async () => {
      const answer = await send(target, { headers: accept ? { 'accept-encoding': accept } : {} });
      assert.equal(answer.status, 200);
      assert.equal(answer.headers['content-encoding'], encoding);
      assert.equal(answer.headers['content-length'], String(answer.body.length));
      const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync }[encoding] ?? ((bytes) => bytes);
      const expected = fs.readFileSync(path.join(root, target === '/' ? 'index.html' : target));
      assert.deepEqual(decode(answer.body), expected);
      if (encoding) assert.ok(answer.body.length < expected.length / 4, `${answer.body.length} bytes`);
    });
  }
  await t.test('each file has the media type the page needs', async () => {
    assert.equal((await send('/app.js')).headers['content-type'], 'text/javascript; charset=utf-8');
    assert.equal((await send('/icon.png')).headers['content-type'], 'image/png');
    assert.equal((await send('/')).headers.vary, 'Accept-Encoding');
  });
});

test('a revalidation is answered 304, until the file changes', async (t) => {
  const first = await send('/sub/note.txt', { headers: { 'accept-encoding': 'gzip' } });
  const { etag, 'last-modified': lastModified } = first.headers;
  assert.ok(etag && lastModified);
  // [what the client holds, its headers, the status]
  const table = [
    ['the same tag', { 'if-none-match': etag, 'accept-encoding': 'gzip' }, 304],
    ['the tag among others, weak', { 'if-none-match': `"x", W/${etag}`, 'accept-encoding': 'gzip' }, 304],
    ['the tag of the other encoding', { 'if-none-match': etag }, 200],
    ['another tag', { 'if-none-match': '"other"', 'accept-encoding': 'gzip' }, 200],
    ['the date', { 'if-modified-since': lastModified, 'accept-encoding': 'gzip' }, 304],
    ['an older date', { 'if-modified-since': new Date(Date.parse(lastModified) - 60_000).toUTCString() }, 200],
    ['a date that is no date', { 'if-modified-since': 'yesterday' }, 200],
  ];
  for (const [what, headers, status] of table) {
    await t.test(what, async () => {
      const answer = await send('/sub/note.txt', { headers });
      assert.equal(answer.status, status);
      if (status === 304) {
        assert.equal(answer.body.length, 0);
        assert.equal(answer.headers.etag, etag);
      }
    });
  }
  await t.test('a changed file is sent again with a new tag', async () => {
    const file = path.join(root, 'sub', 'note.txt');
    fs.writeFileSync(file, 'a longer note\n');
    fs.utimesSync(file, new Date(), new Date(Date.now() + 5000));
    const answer = await send('/sub/note.txt', { headers: { 'if-none-match': etag, 'accept-encoding': 'gzip' } });
    assert.equal(answer.status, 200);
    assert.notEqual(answer.headers.etag, etag);
    assert.equal(zlib.gunzipSync(answer.body).toString(), 'a longer note\n');
  });
});
