// The page installed and offline, in headless Chromium: its manifest with
// the game's name and icon, the service worker that keeps one build's files
// so that after one visit the page loads and plays with no network, and a
// new build that replaces the old build's cache. The built page is copied
// to a folder of the test's own, where the test makes the new build.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { startServer } from '../../src/web/serve.mjs';
import { GamePage, launchBrowser, repository, webRoot } from './support/browser.mjs';

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'hiddenverse-offline-'));
let session;
let server;
let url;
before(async () => {
  fs.cpSync(webRoot, folder, { recursive: true });
  session = await launchBrowser();
  ({ server, url } = await startServer(folder));
});
after(async () => {
  await session?.close();
  server?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

// The build line of the service worker in the folder: { version, files }.
function builtServiceWorker() {
  const source = fs.readFileSync(path.join(folder, 'service_worker.js'), 'utf8');
  return JSON.parse(source.match(/^const build = (.*);$/m)[1]);
}

// Waits until the page is controlled by a service worker whose cache is the only one, and named `version`.
async function cachedAs(game, version) {
  await game.page.waitForFunction(
    async (name) => navigator.serviceWorker.controller !== null && (await caches.keys()).join() === name,
    { polling: 100, timeout: 30_000 },
    `hiddenverse-${version}`,
  );
}

// Reloads the page and starts the game there; it must reach its title.
async function reloadAndPlay(game) {
  await game.page.reload({ waitUntil: 'load' });
  await game.page.evaluate(() => window.hiddenverse.ready);
  await game.start();
  await game.waitForText('H I D D E N   V E R S E');
  await game.waitFor(() => window.hiddenverse.tones().length >= 20, 'the intro tune');
}

test('the page installs, plays offline after one visit, and takes a new build', async (t) => {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  // Reloading while a game runs asks first: the test always leaves.
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(url, { waitUntil: 'load' });
  const game = new GamePage(page, 'offline');

  await t.test('the manifest names the game and its icon', async () => {
    const client = await page.createCDPSession();
    const { errors, data } = await client.send('Page.getAppManifest');
    await client.detach();
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    assert.equal(manifest.name, 'Hidden Verse');
    const icon = await page.evaluate(async (src) => {
      const response = await fetch(src);
      return [response.status, response.headers.get('content-type')];
    }, manifest.icons[0].src);
    assert.deepEqual(icon, [200, 'image/svg+xml']);
  });

  const first = builtServiceWorker();
  await t.test('one visit keeps every file of the build', async () => {
    await cachedAs(game, first.version);
    const kept = await page.evaluate(async (name) => {
      const cache = await caches.open(name);
      return (await cache.keys()).map((request) => new URL(request.url).pathname);
    }, `hiddenverse-${first.version}`);
    assert.deepEqual(kept.sort(), first.files.map((file) => `/${file.replace(/^\.\//, '')}`).sort());
    assert.ok(first.files.includes('hiddenverse.wasm') && first.files.includes('HMX.TXT'));
  });

  await t.test('with no network the page loads and plays', async () => {
    await page.setOfflineMode(true);
    await reloadAndPlay(game);
    await page.setOfflineMode(false);
  });

  await t.test('a new build replaces the old one and its cache', async () => {
    fs.appendFileSync(path.join(folder, 'style.css'), '\n/* the next build */\n');
    execFileSync(process.execPath, [
      path.join(repository, 'src/web/make_service_worker.mjs'),
      path.join(repository, 'src/web/page/service_worker.js'),
      folder,
      ...first.files,
    ]);
    const next = builtServiceWorker();
    assert.notEqual(next.version, first.version);
    // Online, a visit finds the new service worker; it takes over and drops the old cache.
    await page.reload({ waitUntil: 'load' });
    await cachedAs(game, next.version);
    await page.setOfflineMode(true);
    await reloadAndPlay(game);
    const style = await page.evaluate(async () => (await fetch('style.css')).text());
    assert.ok(style.endsWith('/* the next build */\n'), 'the new build is served offline');
    await page.setOfflineMode(false);
  });
  assert.deepEqual(game.errors, []);
});
