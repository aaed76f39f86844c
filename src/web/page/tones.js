// The page's tone generator: each tone the program schedules becomes a
// square-wave oscillator on a WebAudio clock, started and stopped at the
// tone's own times; the bell is a short tone at once; a cut-off silences
// everything queued or sounding at once. The scheduler works on any
// BaseAudioContext, so a test can render what it schedules offline.

// The bell: a short tone.
export const kBellHz = 800;
export const kBellSeconds = 0.125;
// The loudness of a tone, of full scale.
export const kToneGain = 0.15;
// How far ahead of the page's clock the audio clock runs by the mapping, so
// that a tone the program starts "now" is not cut short by the time the
// audio thread takes to get to it. Every tone is late by the same amount,
// which keeps their lengths and gaps exact.
export const kLeadSeconds = 0.02;

// The one mapping from the page's clock to the audio clock. It is taken once,
// when the audio starts, from both clocks read together, and kept for every
// program instance of the page:
//
//   audio time (s) = page time (ns) / 1e9 + offset
//   offset         = context.currentTime - performance.now() / 1000 + kLeadSeconds
export class ClockMapping {
  constructor(offsetSeconds) {
    this.offset = offsetSeconds;
  }

  static takeOnce(context, performanceNow = performance.now()) {
    return new ClockMapping(context.currentTime - performanceNow / 1000 + kLeadSeconds);
  }

  audioTime(pageNs) {
    return pageNs / 1e9 + this.offset;
  }

  pageNs(audioTime) {
    return (audioTime - this.offset) * 1e9;
  }
}

export class ToneScheduler {
  // `destination` is where the tones go (the page's mute switch sits between
  // it and the speakers); `mapping` turns page times into audio times.
  constructor(context, destination, mapping) {
    this.context = context;
    this.mapping = mapping;
    this.output = new GainNode(context, { gain: kToneGain });
    this.output.connect(destination);
    this.live = []; // oscillators that may still sound: { oscillator, stop }
    this.tones = []; // every tone scheduled: { hz, startNs, lengthNs, start, stop, cutAt }
    this.bells = []; // every bell: { start, stop }
  }

  // A tone of `hz` from `startNs` for `lengthNs`, on the page's clock.
  schedule(hz, startNs, lengthNs) {
    const start = this.mapping.audioTime(startNs);
    const stop = this.mapping.audioTime(startNs + lengthNs);
    this.tones.push({ hz, startNs, lengthNs, start, stop, cutAt: null });
    this.sound(hz, start, stop, this.tones.length - 1);
  }

  // The bell, now.
  bell(nowNs = performance.now() * 1e6) {
    const start = Math.max(this.mapping.audioTime(nowNs), this.context.currentTime);
    this.bells.push({ start, stop: start + kBellSeconds });
    this.sound(kBellHz, start, start + kBellSeconds, -1);
  }

  // Silences every tone queued or sounding, at once.
  cutOff() {
    const now = this.context.currentTime;
    for (const { oscillator, stop, tone } of this.live) {
      if (stop <= now) continue;
      oscillator.stop();
      oscillator.disconnect();
      if (tone >= 0) this.tones[tone].cutAt = now;
    }
    this.live = [];
  }

  // The oscillators that may still sound (for the tests: none after a cut-off).
  liveCount() {
    const now = this.context.currentTime;
    return this.live.filter(({ stop }) => stop > now).length;
  }

  sound(hz, start, stop, tone) {
    const oscillator = new OscillatorNode(this.context, { type: 'square', frequency: hz });
    oscillator.connect(this.output);
    oscillator.start(start);
    oscillator.stop(stop);
    // Forget the oscillators that have ended; no handler runs for them.
    const now = this.context.currentTime;
    this.live = this.live.filter((entry) => entry.stop > now);
    this.live.push({ oscillator, stop, tone });
  }
}
