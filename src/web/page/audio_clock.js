// The page's clock on the audio clock. The game's times are times of the
// page's clock (performance.now()); a tone sounds on the audio context's
// clock, which stops while the context is suspended and, in some browsers,
// while the page is frozen or kept in the back-forward cache. So the
// mapping between the two is taken afresh whenever the audio clock may have
// stopped or jumped: the context starts running, the page resumes, is shown
// again or comes back from the cache, or a tone finds the clocks apart.
// The audio clock also rests: a few seconds after the last tone the context
// is suspended, and any key of the player or the next tone resumes it; the
// game's timing never waits for either.
import { remember } from './records.js';

// How far ahead of the page's clock the mapping sets the audio clock: a
// tone the program starts "now" reaches the audio thread before its first
// sample is due, and a tone queued where another ends reaches it in time
// even when the page timer that woke the program fired up to this late.
export const kLeadSeconds = 0.015;
// How long after the last tone the context is suspended.
export const kIdleSeconds = 3;
// How far a fresh reading of the two clocks may stray from the mapping
// before it is taken afresh: a precise reading strays by well under a
// millisecond, one from the context's present time alone by up to one of
// its callback buffers.
const kPreciseStraySeconds = 0.003;
const kCoarseStraySeconds = 0.015;
// What a tone that finds the clocks apart by more than this takes for a
// stop of the audio clock, even while others sound.
const kJumpSeconds = 0.05;
// How far apart a reading of the sample being heard may lie from one of the
// present time alone and still be believed.
const kLargestStraySeconds = 0.05;

// One mapping from the page's clock to the audio clock:
//
//   audio time (s) = page time (ns) / 1e9 + offset
export class ClockMapping {
  constructor(offsetSeconds, precise = false) {
    this.offset = offsetSeconds;
    this.precise = precise; // taken from the sample being heard, not from the present time alone
  }

  // Reads both clocks together. The context's present time lags the audio
  // thread by up to a callback buffer; where the context tells when a
  // sample is heard, that and its latency give the audio thread's time
  // exactly, and that is taken.
  static take(context, pageNow = performance.now()) {
    const coarse = context.currentTime - pageNow / 1000;
    const stamp = context.getOutputTimestamp?.();
    const latency = (context.baseLatency ?? 0) + (context.outputLatency ?? 0);
    if (stamp && stamp.performanceTime > 0 && Number.isFinite(latency)) {
      const exact = stamp.contextTime + latency - stamp.performanceTime / 1000;
      if (Math.abs(exact - coarse) < kLargestStraySeconds) {
        return new ClockMapping(Math.max(exact, coarse) + kLeadSeconds, true);
      }
    }
    return new ClockMapping(coarse + kLeadSeconds, false);
  }

  audioTime(pageNs) {
    return pageNs / 1e9 + this.offset;
  }
}

export class AudioClock {
  // `context` is the page's audio context; `onMapping(mapping)` is told of
  // each fresh mapping, and of null while the audio clock stands.
  constructor(context, onMapping) {
    this.context = context;
    this.onMapping = onMapping;
    this.mapping = null; // while the context runs
    this.mappings = []; // every mapping taken: { at: ms, offset, precise, reason }
    this.dueUntilNs = -Infinity; // the end of the last tone, on the page's clock
    this.idleTimer = 0;
    context.addEventListener('statechange', () => this.stateChanged());
    document.addEventListener('resume', () => this.check('the page resumed'));
    document.addEventListener('visibilitychange', () => document.hidden || this.check('the page was shown'));
    window.addEventListener('pageshow', (event) => event.persisted && this.check('the page came back'));
    // A key or a touch of the player often brings a tone: the context wakes then.
    for (const type of ['keydown', 'pointerdown', 'beforeinput']) {
      window.addEventListener(type, () => this.wake(), { capture: true, passive: true });
    }
    this.stateChanged();
    // A context that runs before any tone (a browser that lets audio start unasked) rests too.
    this.keepUntil(performance.now() * 1e6);
  }

  // Resumes a context that rests (or was stopped from outside), without waiting for it.
  wake() {
    const { state } = this.context;
    if (state !== 'running' && state !== 'closed') this.context.resume().catch(() => {});
  }

  // A tone is due until `untilNs`: the context rests only a while after that.
  keepUntil(untilNs) {
    this.dueUntilNs = Math.max(this.dueUntilNs, untilNs);
    clearTimeout(this.idleTimer);
    const ms = this.dueUntilNs / 1e6 + kIdleSeconds * 1000 - performance.now();
    this.idleTimer = setTimeout(() => this.rest(), Math.max(0, Math.ceil(ms)));
  }

  // The mapping for a tone scheduled now, or null while the audio clock
  // stands. `sounding` says whether tones still sound on the present
  // mapping; a small stray is put right only while none does.
  current(sounding) {
    if (this.mapping === null) {
      this.wake();
      return null;
    }
    const fresh = ClockMapping.take(this.context);
    const stray = Math.abs(fresh.offset - this.mapping.offset);
    if (stray > kJumpSeconds || (!sounding && stray > this.strayAllowed())) {
      this.use(fresh, 'the clocks were apart');
    } else if (!sounding && fresh.precise && !this.mapping.precise) {
      this.use(fresh, 'a closer reading');
    }
    return this.mapping;
  }

  stateChanged() {
    if (this.context.state === 'running') {
      if (this.mapping === null) this.use(ClockMapping.take(this.context), 'the audio runs');
      else this.check('the audio runs');
    } else if (this.mapping !== null) {
      this.mapping = null;
      this.onMapping(null);
    }
  }

  // After an event that may have stopped the audio clock: a fresh mapping
  // if the clocks have come apart.
  check(reason) {
    if (this.context.state !== 'running') return;
    const fresh = ClockMapping.take(this.context);
    if (this.mapping === null || Math.abs(fresh.offset - this.mapping.offset) > this.strayAllowed()) {
      this.use(fresh, reason);
    }
  }

  strayAllowed() {
    return this.mapping.precise ? kPreciseStraySeconds : kCoarseStraySeconds;
  }

  use(mapping, reason) {
    this.mapping = mapping;
    remember(this.mappings, { at: performance.now(), offset: mapping.offset, precise: mapping.precise, reason });
    this.onMapping(mapping);
  }

  // No tone is due: the context rests until the next one.
  rest() {
    if (performance.now() * 1e6 < this.dueUntilNs) return;
    if (this.context.state === 'running') this.context.suspend().catch(() => {});
  }
}
