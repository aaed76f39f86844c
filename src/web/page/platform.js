// The platform object of one program instance: what the program's C++ side
// (web_terminal.cpp, web_audio_output.cpp) calls as Module.platform. It
// paints the screen, holds the keys the page has read until the program
// takes them, resolves the program's waits on a key or at their deadline,
// hands tones and the bell to the tone scheduler, and holds the files the
// page has for the program (which has no file system). It keeps a record of
// what it did (paints, waits, bells) for the page's read-only hook.
import { remember } from './records.js';

// Each waiting key goes to the program as one number: the key's code times
// 2^21 plus its value (web_terminal.cpp reads it so).
const kKeyValueScale = 2 ** 21;
// The longest a browser timer waits; a longer wait simply waits again.
const kLongestTimerMs = 2 ** 31 - 1;
// A timer that fires this late, or less, counts as on time (now()).
const kLongestLatenessNs = 20e6;

export class Platform {
  // `painter` paints the screen; `tones()` gives the tone scheduler, or null
  // while the page has no audio; `onEnd(status, message)` is told when the
  // program has ended; `onPresent()`, if given, after each screen presented.
  constructor({ painter, tones, onEnd, onPresent = () => {} }) {
    this.painter = painter;
    this.tones = tones;
    this.onEnd = onEnd;
    this.onPresent = onPresent;
    this.keyCodes = new Map();
    this.controls = new Map(); // control byte: the name of its key, or "Redraw"
    this.keys = []; // read, not yet taken: { name, value }
    this.wake = null; // resolves the program's wait, while it waits
    this.lagNs = 0; // how far the program's clock runs behind the page's (now())
    this.running = true;
    this.paints = []; // { at: ms, drawn: cells drawn, rows }
    this.waits = []; // { at: ms, deadlineNs: number or null, wokeAt: ms }
    this.bells = []; // { at: ms }
    this.files = new Map(); // what each file is for: { name, bytes } (page_files.cpp)
  }

  // --- called by the program ---

  // The program's clock, in nanoseconds: performance.now(), less the
  // lateness of the page timer that last woke the program. A timed wait so
  // ends at its deadline on the program's clock however late the timer
  // fired, and what the program does then it does at the time it asked for:
  // a tone it queues after one that ends meanwhile still starts where that
  // one stops. The lateness is never carried on: each timer aims at its
  // deadline on the page's clock, and a key brings the clocks together.
  now() {
    return Math.round(performance.now() * 1e6) - this.lagNs;
  }

  setGlyphs(table) {
    this.painter.setGlyphs(table);
  }

  defineKey(name, code) {
    this.keyCodes.set(name, code);
  }

  defineControl(byte, meaning) {
    this.controls.set(byte, meaning);
  }

  present(cells, row, column, visible, insert) {
    const drawn = this.painter.paint(cells, row, column, visible, insert);
    remember(this.paints, { at: performance.now(), drawn, rows: this.painter.screenText() });
    this.onPresent();
  }

  // Resolves when a key has been read or at the deadline (in nanoseconds of
  // the program's clock; negative for none), its timer aimed at that time on
  // the page's clock. The timer is the only thing that runs while the
  // program waits, and only with a deadline.
  waitForKey(deadlineNs) {
    const wait = { at: performance.now(), deadlineNs: deadlineNs < 0 ? null : deadlineNs, wokeAt: null };
    remember(this.waits, wait);
    return new Promise((resolve) => {
      let timer = 0;
      this.wake = (byTimer = false) => {
        clearTimeout(timer);
        this.wake = null;
        wait.wokeAt = performance.now();
        const lateness = Math.round(wait.wokeAt * 1e6) - deadlineNs;
        this.lagNs = byTimer && lateness >= 0 && lateness <= kLongestLatenessNs ? lateness : 0;
        resolve();
      };
      if (this.keys.length > 0) {
        this.wake();
      } else if (deadlineNs >= 0) {
        // Rounded up: a browser timer never fires before its delay.
        const ms = Math.min(Math.ceil(deadlineNs / 1e6 - performance.now()), kLongestTimerMs);
        timer = setTimeout(() => this.wake?.(true), Math.max(0, ms));
      }
    });
  }

  // The oldest key read, as one number, or -1 when none waits.
  takeKey() {
    for (;;) {
      const key = this.keys.shift();
      if (key === undefined) return -1;
      const code = this.keyCodes.get(key.name);
      if (code !== undefined) return code * kKeyValueScale + key.value;
    }
  }

  // The file the page holds for `role` ("title", "verses"), or null.
  heldFile(role) {
    return this.files.get(role) ?? null;
  }

  // The faults of the verse file held, in the program's words: never for
  // one the page checked when it was chosen; the program's end says so.
  verseFaults(text, count) {
    this.verseFaultList = { text, count };
  }

  bell() {
    remember(this.bells, { at: performance.now() });
    this.tones()?.bell();
  }

  scheduleTone(hz, startNs, lengthNs) {
    this.tones()?.schedule(hz, startNs, lengthNs);
  }

  cutOff() {
    this.tones()?.cutOff();
  }

  ended(status, message) {
    this.running = false;
    this.onEnd(status, message);
  }

  // --- called by the page ---

  // Holds `bytes` (a Uint8Array) named `name` for the program, as the file for `role`.
  hold(role, name, bytes) {
    this.files.set(role, { name, bytes });
  }

  // A key the player pressed, for the program.
  pushKey(key) {
    if (!this.running) return;
    this.keys.push(key);
    this.wake?.();
  }
}
