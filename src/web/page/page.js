// The page of Hidden Verse: it fetches the title file and compiles the
// program while the start overlay shows, starts the audio and the program on
// the player's first key, click or tap, turns key presses and what the
// game's text field is given into the game's keys, shows the screen as text
// to screen readers, and once the program has ended says how and offers to
// start a fresh instance of it. A start that fails is said in words. Before
// a game the player may choose its verses (verse_choice.js), which the
// program reads.
// window.hiddenverse is a read-only hook on what the page last painted,
// scheduled and rang; it never calls into the program.
import { gameKey, keepsBrowserDefault } from './keys.js';
import { PageControls } from './page_controls.js';
import { StartFailure, endWords, fetchDetail, startFailureWords } from './page_messages.js';
import { Painter } from './painter.js';
import { keepForOffline } from './offline.js';
import { Platform } from './platform.js';
import { ScreenLayout } from './screen_layout.js';
import { ScreenText } from './screen_text.js';
import { TextInput } from './text_input.js';
import { VerseChoice } from './verse_choice.js';
import { openAudio } from './audio.js';

const element = (id) => document.getElementById(id);
const screen = element('screen');
const overlay = element('overlay');
const bar = element('bar');
const keyRow = element('key-row');
const againButton = element('again');
const statusLine = element('status');

const layout = new ScreenLayout(
  { stage: element('stage'), hint: element('landscape-hint'), keyRow, mark: element('cursor-mark') },
  () => bar.offsetHeight + (keyRow.hidden ? 0 : keyRow.offsetHeight) + element('landscape-hint').offsetHeight,
);
const painter = new Painter(element('cells'), element('cursor'), () => layout.room());
const screenText = new ScreenText(element('screen-text'), element('announce'));
const textInput = new TextInput(element('typing'), (keys) => {
  if (!started) start();
  for (const key of keys) platform?.pushKey(key);
});
const controls = new PageControls(
  { muteButton: element('mute'), keyRowButton: element('key-row-switch'), keyRow, bar },
  {
    game: textInput,
    onMute: (value) => setMuted(value),
    onKey: (key) => {
      if (!started) start();
      else if (platform && !ended) platform.pushKey(key);
    },
    onLayout: () => fitScreen(),
    gameRuns: () => started && !ended && platform !== null,
  },
);

// Sizes the grid to the room it has, and keeps the field's caret on the cursor.
function fitScreen() {
  layout.placeKeyRow();
  painter.fit();
  followCursor();
}
fitScreen();
window.addEventListener('resize', fitScreen);

// The field's caret, and the mark the page scrolls into view, on the cursor's cell.
function followCursor() {
  const { cellWidth, cellHeight, ratio } = painter.geometry();
  if (!cellWidth) return;
  const { row, column } = painter.cursor();
  const left = ((column - 1) * cellWidth) / ratio;
  const top = ((row - 1) * cellHeight) / ratio;
  textInput.placeCaret(left, top, cellHeight / ratio);
  layout.placeMark(left, top, cellHeight / ratio);
}

// --- the title file and the program, both under way from the start ---

let titleProblem = null; // what went wrong with the title file, in words
const titleFile = fetchTitle();
const programModule = import('./hiddenverse.js').catch(() => {
  throw new StartFailure('fetch', 'hiddenverse.js', 'it did not come, or did not run');
});
const compiledProgram = compileProgram();
// A failed start shows at once, whether the player has pressed a key yet or not.
Promise.all([programModule, compiledProgram]).catch(showStartFailure);

async function fetchTitle() {
  let response = null;
  try {
    response = await fetch('HMX.TXT');
    if (response.ok) return new Uint8Array(await response.arrayBuffer());
  } catch {
    // No answer: said below.
  }
  titleProblem = `HMX.TXT: ${fetchDetail(response?.ok ? null : response)}`;
  return null;
}

async function compileProgram() {
  if (typeof WebAssembly !== 'object') throw new StartFailure('no-webassembly');
  const file = 'hiddenverse.wasm';
  let response = null;
  try {
    response = await fetch(file);
  } catch {
    // No answer: said below.
  }
  if (response === null || !response.ok) throw new StartFailure('fetch', file, fetchDetail(response));
  try {
    return await WebAssembly.compileStreaming(response.clone());
  } catch (error) {
    if (error instanceof WebAssembly.CompileError) throw new StartFailure('compile', file);
  }
  // A host that serves the file under another media type: compile from its bytes.
  try {
    return await WebAssembly.compile(await response.arrayBuffer());
  } catch {
    throw new StartFailure('compile', file);
  }
}

// The program's instance made for the given Module settings, from the compiled program.
async function instance(settings) {
  const [{ default: createHiddenVerse }, program] = await Promise.all([programModule, compiledProgram]);
  return createHiddenVerse({
    ...settings,
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(program, imports).then((made) => done(made, program));
      return {};
    },
  });
}

// Reads a verse list, { name, bytes }, with the program's own reader, in an
// instance of the program that never plays: { count } of its verses, or
// { faults, faultCount } as the program words them.
async function checkVerses(list) {
  let faults = null;
  const checker = await instance({
    noInitialRun: true,
    platform: {
      heldFile: (role) => (role === 'verses' ? list : null),
      verseFaults: (text, count) => (faults = { faults: text, faultCount: count }),
    },
  });
  const count = checker._hv_check_verses();
  return faults ?? { count };
}

const verseChoice = new VerseChoice(
  {
    picker: element('verse-file'),
    sample: element('sample-verses'),
    builtIn: element('builtin-verses'),
    now: element('verses-now'),
    problem: element('verse-problem'),
    problemWords: element('verse-problem-words'),
    faultList: element('verse-faults'),
  },
  { check: checkVerses, onLayout: () => fitScreen(), onChosen: () => textInput.focus() },
);
verseChoice.begin();

let startFailure = null;

function showStartFailure(failure) {
  if (startFailure) return;
  startFailure = failure instanceof StartFailure ? failure : new StartFailure('compile', 'hiddenverse.wasm');
  overlay.textContent = startFailureWords(startFailure);
  overlay.hidden = false;
  element('typing').setAttribute('aria-describedby', 'overlay focus-hint');
  overlay.classList.add('failed');
}

// --- audio: one context for the page ---

// Opened while the page loads, as making a context can take the main thread
// for tens of milliseconds; it runs from the player's first gesture on.
let muted = controls.muted;
const audio = openAudio({ muted }); // { context, mute, scheduler, clock } (audio.js), or null

function setMuted(value) {
  muted = value;
  // Setting the value takes effect at once, as of the audio clock's present time.
  if (audio) audio.mute.gain.value = muted ? 0 : 1;
}

// --- the program ---

let platform = null; // of the running instance, or of the one that ended
let started = false;
let startedAt = null; // performance.now() of the gesture that started the page
let ended = null; // { status, message } once the instance has ended

async function start() {
  if (started || startFailure) return;
  started = true;
  startedAt = performance.now();
  overlay.hidden = true;
  // The field is described by the overlay's words only while they show.
  element('typing').setAttribute('aria-describedby', 'focus-hint');
  textInput.focus();
  await runInstance();
}

// Starts a fresh instance of the program on a blank screen. Keys typed
// before it runs wait for it.
async function runInstance() {
  ended = null;
  verseChoice.setOpen(false);
  statusLine.textContent = '';
  againButton.hidden = true;
  painter.reset();
  screenText.reset();
  window.addEventListener('beforeunload', askBeforeLeaving);
  platform = new Platform({ painter, tones: () => audio?.scheduler ?? null, onEnd: showEnd, onPresent });
  let title, verses;
  try {
    [, , title, verses] = await Promise.all([programModule, compiledProgram, titleFile, verseChoice.inUse()]);
  } catch (failure) {
    window.removeEventListener('beforeunload', askBeforeLeaving);
    showStartFailure(failure);
    return;
  }
  // Without its title file the program shows its own report, as in a terminal.
  if (title) platform.hold('title', 'HMX.TXT', title);
  if (verses) platform.hold('verses', verses.name, verses.bytes);
  await instance({
    platform,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (reason) => showEnd(1, `the program stopped: ${reason}`),
  });
}

// What the program presented: the screen as text, and the caret on the cursor.
function onPresent() {
  const cursor = painter.cursor();
  screenText.update(painter.screenText(), cursor.visible ? cursor : null);
  followCursor();
}

// The program has ended: its last screen stays, with how it ended in words
// and the button to start again.
function showEnd(status, message) {
  if (ended) return;
  ended = { status, message };
  window.removeEventListener('beforeunload', askBeforeLeaving);
  verseChoice.setOpen(true);
  statusLine.textContent = endWords(status, message, titleProblem);
  againButton.hidden = false;
  againButton.focus();
}

// Leaving or reloading the page while a game runs asks first.
function askBeforeLeaving(event) {
  event.preventDefault();
  event.returnValue = '';
}

againButton.addEventListener('click', () => {
  textInput.focus();
  runInstance();
});

// --- keys and focus ---

window.addEventListener('keydown', (event) => {
  // The focus switch, and any key on a control, are the controls'.
  if (controls.takeKey(event)) return;
  if (!started) {
    // Tab moves to the controls; a key the game has no use for is the browser's.
    if (event.key === 'Tab' || event.ctrlKey || event.altKey || event.metaKey || gameKey(event) === null) return;
    event.preventDefault();
    start();
    return;
  }
  if (!platform || ended) return;
  const key = gameKey(event, platform.controls);
  if (key === null) return;
  if (!keepsBrowserDefault(key)) event.preventDefault();
  // Ctrl-L redraws the screen, as in the terminal; the game never sees it.
  if (key.name === 'Redraw') painter.drawAll();
  else platform.pushKey(key);
});

// A click or tap on the screen starts the game, and gives the game the focus
// (with it, on a touch screen, the soft keyboard).
screen.addEventListener('pointerdown', () => {
  if (!ended) textInput.focus();
  start();
});

overlay.textContent = 'press a key, click or tap to play';
textInput.focus();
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
  // The player's verses the next game plays, { name, count }, or null for the built-in ones.
  verses: () => (verseChoice.list ? { name: verseChoice.list.name, count: verseChoice.list.count } : null),
  // Resolves once the program is compiled and the title fetched: true, or
  // false where the start failed.
  ready: Promise.all([programModule, compiledProgram, titleFile]).then(
    () => true,
    () => false,
  ),
});
