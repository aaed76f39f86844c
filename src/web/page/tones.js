// The page's tone generator: each tone the program schedules becomes a
// square-wave oscillator on a WebAudio clock, started and stopped at the
// tone's own times through the clock mapping; the bell is a short tone at
// once; a cut-off silences everything queued or sounding at once. While the
// audio clock stands, tones wait for it; when it runs again on a fresh
// mapping, what was still to sound is placed again, and a tone whose time
// has passed meanwhile is dropped, not played late. The scheduler works on
// any BaseAudioContext, so a test can render what it schedules offline.
import { remember } from './records.js';

// The bell: a short tone.
export const kBellHz = 800;
export const kBellSeconds = 0.125;
// The loudness of a tone, of full scale.
export const kToneGain = 0.15;

export class ToneScheduler {
  // `destination` is where the tones go (the page's mute switch sits
  // between it and the speakers). Either `mapping` turns page times into
  // audio times for good (a rendering), or `clock` gives the mapping of the
  // moment ({ current(sounding), keepUntil(ns) }, audio_clock.js) and
  // hands each fresh one to remap().
  constructor(context, destination, { mapping = null, clock = null } = {}) {
    this.context = context;
    this.mapping = mapping;
    this.clock = clock;
    this.output = new GainNode(context, { gain: kToneGain });
    this.output.connect(destination);
    // What may still sound: { hz, startNs, stopNs, record, oscillator, stop }.
    this.due = [];
    this.tones = []; // the last tones scheduled: { hz, startNs, lengthNs, start, stop, cutAt, dropped }
    this.bells = []; // the last bells: { start, stop }
  }

  // A tone of `hz` from `startNs` for `lengthNs`, on the program's clock.
  schedule(hz, startNs, lengthNs) {
    const record = { hz, startNs, lengthNs, start: null, stop: null, cutAt: null, dropped: false };
    remember(this.tones, record);
    this.add({ hz, startNs, stopNs: startNs + lengthNs, record, oscillator: null, stop: 0 });
  }

  // The bell, now.
  bell(nowNs = performance.now() * 1e6) {
    const record = { start: null, stop: null };
    remember(this.bells, record);
    this.add({ hz: kBellHz, startNs: nowNs, stopNs: nowNs + kBellSeconds * 1e9, record, oscillator: null, stop: 0 });
  }

  // Silences every tone queued or sounding, at once.
  cutOff() {
    const now = this.context.currentTime;
    for (const entry of this.due) {
      if (entry.oscillator === null) {
        if ('dropped' in entry.record) entry.record.dropped = true;
      } else if (entry.stop > now) {
        this.silence(entry);
        if ('cutAt' in entry.record) entry.record.cutAt = now;
      }
    }
    this.due = [];
  }

  // The tones that may still sound (for the tests: none after a cut-off).
  liveCount() {
    const now = this.context.currentTime;
    return this.due.filter((entry) => entry.oscillator === null || entry.stop > now).length;
  }

  // Takes a fresh mapping (null: the audio clock stands). What had not
  // finished on the audio clock is placed again by it, or dropped if its
  // time has passed.
  remap(mapping) {
    this.mapping = mapping;
    if (mapping === null) return;
    const now = this.context.currentTime;
    for (const entry of [...this.due]) {
      if (entry.oscillator !== null) {
        if (entry.stop <= now) {
          this.forget(entry);
          continue;
        }
        this.silence(entry);
      }
      this.sound(entry);
    }
  }

  add(entry) {
    this.forgetEnded();
    this.due.push(entry);
    this.clock?.keepUntil(entry.stopNs);
    // Asking the clock may bring a fresh mapping, and with it every entry placed.
    if (this.clock) this.clock.current(this.sounding());
    if (this.mapping !== null && entry.oscillator === null) this.sound(entry);
  }

  // Starts the entry's oscillator at its times on the present mapping, or
  // drops the entry if it would end before the audio clock's present time.
  sound(entry) {
    const now = this.context.currentTime;
    const start = Math.max(this.mapping.audioTime(entry.startNs), now);
    const stop = this.mapping.audioTime(entry.stopNs);
    if (stop <= now) {
      if ('dropped' in entry.record) entry.record.dropped = true;
      this.forget(entry);
      return;
    }
    const oscillator = new OscillatorNode(this.context, { type: 'square', frequency: entry.hz });
    oscillator.connect(this.output);
    oscillator.start(start);
    oscillator.stop(stop);
    entry.oscillator = oscillator;
    entry.stop = stop;
    entry.record.start = start;
    entry.record.stop = stop;
  }

  silence(entry) {
    entry.oscillator.stop();
    entry.oscillator.disconnect();
    entry.oscillator = null;
  }

  forget(entry) {
    this.due.splice(this.due.indexOf(entry), 1);
  }

  // Whether a tone sounds on the present mapping.
  sounding() {
    const now = this.context.currentTime;
    return this.due.some((entry) => entry.oscillator !== null && entry.stop > now);
  }

  // Forgets what has sounded to its end, and what waited for the audio
  // clock past its own end.
  forgetEnded() {
    const now = this.context.currentTime;
    const pageNs = performance.now() * 1e6;
    this.due = this.due.filter((entry) => {
      if (entry.oscillator !== null) return entry.stop > now;
      if (entry.stopNs > pageNs || this.mapping !== null) return true;
      if ('dropped' in entry.record) entry.record.dropped = true;
      return false;
    });
  }
}
