// The page of Hidden Verse: it fetches the title file and compiles the
// program while the start overlay shows, starts the audio and the program on
// the player's first key or click, turns key presses into the game's keys,
// and once the program has ended offers to start a fresh instance of it.
// window.hiddenverse is a read-only hook on what the page last painted,
// scheduled and rang; it never calls into the program.
import createHiddenVerse from './hiddenverse.js';
import { gameKey, keepsBrowserDefault } from './keys.js';
import { Painter } from './painter.js';
import { keepForOffline } from './offline.js';
import { Platform } from './platform.js';
import { openAudio } from './audio.js';

const screen = document.getElementById('screen');
const overlay = document.getElementById('overlay');
const bar = document.getElementById('bar');
const muteButton = document.getElementById('mute');
const againButton = document.getElementById('again');
const statusLine = document.getElementById('status');

const painter = new Painter(document.getElementById('cells'), document.getElementById('cursor'), () => ({
  width: window.innerWidth,
  height: Math.max(0, window.innerHeight - bar.offsetHeight),
}));
painter.fit();
window.addEventListener('resize', () => painter.fit());

// The title file and the compiled program, both under way from the start.
const titleFile = fetch('HMX.TXT').then(async (response) =>
  response.ok ? new Uint8Array(await response.arrayBuffer()) : null,
);
const compiledProgram = compileProgram();

async function compileProgram() {
  const response = fetch('hiddenverse.wasm');
  try {
    return await WebAssembly.compileStreaming(response);
  } catch {
    // A host that serves the file under another media type: compile from its bytes.
    return WebAssembly.compile(await (await fetch('hiddenverse.wasm')).arrayBuffer());
  }
}

// --- audio: one context for the page ---

// Opened while the page loads, as making a context can take the main thread
// for tens of milliseconds; it runs from the player's first gesture on.
let muted = false;
const audio = openAudio({ muted }); // { context, mute, scheduler, clock } (audio.js), or null

function setMuted(value) {
  muted = value;
  muteButton.setAttribute('aria-pressed', String(muted));
  muteButton.textContent = muted ? 'Sound: off' : 'Sound: on';
  // Setting the value takes effect at once, as of the audio clock's present time.
  if (audio) audio.mute.gain.value = muted ? 0 : 1;
}

// --- the program ---

let platform = null; // of the running instance, or of the one that ended
let started = false;
let startedAt = null; // performance.now() of the gesture that started the page
let ended = null; // { status, message } once the instance has ended

async function start() {
  if (started) return;
  started = true;
  startedAt = performance.now();
  overlay.hidden = true;
  screen.focus();
  await runInstance();
}

// Starts a fresh instance of the program on a blank screen. Keys typed
// before it runs wait for it.
async function runInstance() {
  ended = null;
  statusLine.textContent = '';
  againButton.hidden = true;
  painter.reset();
  platform = new Platform({ painter, tones: () => audio?.scheduler ?? null, onEnd: showEnd });
  const [program, title] = await Promise.all([compiledProgram, titleFile]);
  await createHiddenVerse({
    platform,
    // Without its title file the program shows its own report, as in a terminal.
    preRun: [(module) => title && module.FS.writeFile('HMX.TXT', title)],
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(program, imports).then((instance) => done(instance, program));
      return {};
    },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (reason) => showEnd(1, `the program stopped: ${reason}`),
  });
}

// The program has ended: its last screen stays, with the button to start again.
function showEnd(status, message) {
  if (ended) return;
  ended = { status, message };
  statusLine.textContent = message ? `${message} (status ${status})` : '';
  againButton.hidden = false;
  againButton.focus();
}

againButton.addEventListener('click', () => {
  screen.focus();
  runInstance();
});

muteButton.addEventListener('click', () => {
  setMuted(!muted);
  // Keys go on to the game, not to the switch.
  if (!ended) screen.focus();
});

// --- keys and focus ---

window.addEventListener('keydown', (event) => {
  if (!started) {
    if (event.key === 'Tab') return; // moving to the mute switch is not a start
    event.preventDefault();
    start();
    return;
  }
  if (!platform || ended || event.target === muteButton) return;
  const key = gameKey(event);
  if (key === null) return;
  if (!keepsBrowserDefault(key)) event.preventDefault();
  platform.pushKey(key);
});

screen.addEventListener('pointerdown', () => {
  screen.focus();
  start();
});

screen.focus();
keepForOffline();

// --- the read-only hook ---

window.hiddenverse = Object.freeze({
  // The 25 rows as painted, each 80 glyphs.
  screenText: () => painter.screenText(),
  // The cursor's cell, 1-based, and its state.
  cursor: () => painter.cursor(),
  // The grid's size and its cell's, in device pixels.
  geometry: () => painter.geometry(),
  // Whether the program is running, and how the last instance ended.
  state: () => ({ started, startedAt, running: started && !ended && platform !== null, ended }),
  // What the page did: paints, waits and bells of this instance, tones of the page.
  paints: () => structuredClone(platform?.paints ?? []),
  waits: () => structuredClone(platform?.waits ?? []),
  bells: () => structuredClone(platform?.bells ?? []),
  tones: () => structuredClone(audio?.scheduler.tones ?? []),
  toneBells: () => structuredClone(audio?.scheduler.bells ?? []),
  liveTones: () => audio?.scheduler.liveCount() ?? 0,
  // Each mapping of the page's clock onto the audio clock, and why it was taken.
  clockMappings: () => structuredClone(audio?.clock.mappings ?? []),
  audioState: () =>
    audio
      ? { state: audio.context.state, sampleRate: audio.context.sampleRate, muted, gain: audio.mute.gain.value }
      : null,
  // Resolves once the program is compiled and the title fetched.
  ready: Promise.all([compiledProgram, titleFile]).then(() => true),
});
