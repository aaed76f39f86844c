// The browser side of the web tests: the built page served from 127.0.0.1
// by the page's own static server, Debian's Chromium (through the DevTools
// protocol) or Firefox ESR (through WebDriver BiDi) driven headless by
// puppeteer-core, and a driver for one page that reads the screen through
// the page's read-only hook (window.hiddenverse) and presses real keys.
// Every wait polls the page until what it expects holds or a generous
// time-out passes; none sleeps for a fixed time.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { startServer } from '../../../src/web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, '../../..');

// The built page: HIDDENVERSE_WEB_ROOT, or build-web/web of the repository.
export const webRoot = process.env.HIDDENVERSE_WEB_ROOT ?? path.join(repository, 'build-web/web');
// Where the tests write their screenshots.
export const shotFolder = process.env.HIDDENVERSE_WEB_SHOTS ?? path.join(repository, 'build-web/web-test-shots');

export const kLongWait = 60_000; // for what the game shows by itself
export const kTuneWait = 40_000; // beyond a tune's hold

// The browser's flags: audio without a gesture for the tests (the page
// still starts on one), no throttling of a page that happens to be in the
// background, and as root the sandbox off, which Chromium needs there.
export function chromiumArguments() {
  const args = [
    '--autoplay-policy=no-user-gesture-required',
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    '--window-size=1200,900',
  ];
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// The engine the tests drive: HIDDENVERSE_BROWSER, "chromium" (the default) or "firefox".
export const engine = process.env.HIDDENVERSE_BROWSER ?? 'chromium';

// The browser's program: the one the setting names (HIDDENVERSE_CHROMIUM,
// HIDDENVERSE_FIREFOX), else the first of the usual names on PATH.
export function findBrowser(name = engine) {
  const setting = process.env[name === 'firefox' ? 'HIDDENVERSE_FIREFOX' : 'HIDDENVERSE_CHROMIUM'];
  if (setting) return setting;
  const names = name === 'firefox' ? ['firefox-esr', 'firefox'] : ['chromium', 'chromium-browser', 'google-chrome'];
  for (const folder of (process.env.PATH ?? '').split(path.delimiter).filter(Boolean)) {
    for (const program of names) {
      const file = path.join(folder, program);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // Not in this folder.
      }
    }
  }
  throw new Error(
    `no ${names.join(' or ')} on PATH (or set ${name === 'firefox' ? 'HIDDENVERSE_FIREFOX' : 'HIDDENVERSE_CHROMIUM'})`,
  );
}

// Firefox's settings for the tests: audio without a gesture, as Chromium's flag gives.
const firefoxPreferences = { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 };

export async function launchBrowser({ name = engine, ...options } = {}) {
  if (!fs.existsSync(path.join(webRoot, 'index.html'))) throw new Error(`no built page in ${webRoot}`);
  const { server, url } = await startServer(webRoot);
  const browser = await puppeteer.launch({
    browser: name === 'firefox' ? 'firefox' : 'chrome',
    executablePath: findBrowser(name),
    headless: true,
    ...(name === 'firefox' ? { extraPrefsFirefox: firefoxPreferences } : { args: chromiumArguments() }),
    defaultViewport: { width: 1200, height: 900 },
    protocolTimeout: 180_000,
    ...options,
  });
  return {
    browser,
    engine: name,
    url,
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// One page of the game.
export class GamePage {
  constructor(page, name) {
    this.page = page;
    this.name = name;
    this.errors = [];
    page.on('pageerror', (error) => this.errors.push(error.message));
  }

  // A page in a browser context of its own: a first visit, with no service
  // worker, cache or storage of another page.
  static async open(session, name) {
    const context = await session.browser.createBrowserContext();
    const page = await context.newPage();
    const game = new GamePage(page, name);
    await page.goto(session.url, { waitUntil: 'load' });
    await page.evaluate(() => window.hiddenverse.ready);
    return game;
  }

  // Starts the program with a key, as a player does, and waits for the title.
  async start() {
    await this.page.keyboard.press(' ');
    await this.waitFor(() => window.hiddenverse.state().running, 'the program to start');
  }

  screenText() {
    return this.page.evaluate(() => window.hiddenverse.screenText());
  }

  cursor() {
    return this.page.evaluate(() => window.hiddenverse.cursor());
  }

  hook(name) {
    return this.page.evaluate((n) => window.hiddenverse[n](), name);
  }

  // The text of row `row` (1-based) as painted.
  async row(row) {
    return (await this.screenText())[row - 1];
  }

  // Waits until `predicate` holds in the page; `what` names it in the failure.
  async waitFor(predicate, what, timeout = kLongWait, ...args) {
    try {
      await this.page.waitForFunction(predicate, { timeout, polling: 'raf' }, ...args);
    } catch (error) {
      const shot = await this.screenshot(`failed-${what.replace(/[^a-z0-9]+/gi, '-')}`);
      throw new Error(
        `waiting for ${what}: ${error.message}\nscreen:\n${(await this.screenText()).join('\n')}\n(screenshot ${shot})`,
      );
    }
  }

  // Waits until row `row` holds `text` from column `column` (both 1-based).
  waitForTextAt(row, column, text, timeout = kLongWait) {
    return this.waitFor(
      (r, c, t) => window.hiddenverse.screenText()[r - 1].substring(c - 1, c - 1 + t.length) === t,
      `"${text}" at row ${row}, column ${column}`,
      timeout,
      row,
      column,
      text,
    );
  }

  // Waits until `text` shows anywhere on the screen.
  waitForText(text, timeout = kLongWait) {
    return this.waitFor(
      (t) => window.hiddenverse.screenText().some((line) => line.includes(t)),
      `"${text}" on the screen`,
      timeout,
      text,
    );
  }

  // Waits for the first of several texts to show; its index.
  async waitForEither(texts, timeout = kLongWait) {
    await this.waitFor(
      (ts) => window.hiddenverse.screenText().some((line) => ts.some((t) => line.includes(t))),
      `one of ${texts.join(' / ')}`,
      timeout,
      texts,
    );
    const screen = (await this.screenText()).join('\n');
    return texts.findIndex((t) => screen.includes(t));
  }

  // Waits until the program has ended; how it ended.
  async waitForEnd(timeout = kLongWait) {
    await this.waitFor(() => window.hiddenverse.state().ended !== null, 'the program to end', timeout);
    return (await this.hook('state')).ended;
  }

  // Types text as key presses (a carriage return is Enter).
  async type(text) {
    for (const character of text) {
      if (character === '\r') await this.page.keyboard.press('Enter');
      else await this.page.keyboard.type(character);
    }
  }

  press(key) {
    return this.page.keyboard.press(key);
  }

  // Presses `key` with `modifier` held.
  async chord(modifier, key) {
    await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(key);
    await this.page.keyboard.up(modifier);
  }

  async screenshot(label) {
    fs.mkdirSync(shotFolder, { recursive: true });
    const file = path.join(shotFolder, `${this.name}-${label}.png`);
    await this.page.screenshot({ path: file });
    return file;
  }
}
