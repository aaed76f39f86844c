// The page's audio: one context for the page's life, its mute switch, the
// tone scheduler and the clock that maps the game's times onto the
// context's. It is opened as the page loads and resumed by the player's
// first gesture (audio_clock.js), and never waited for: the program starts
// at once, and the clock takes its mapping when the context runs.
import { AudioClock } from './audio_clock.js';
import { ToneScheduler } from './tones.js';

// The page's audio, or null where the browser has none.
export function openAudio({ muted }) {
  let context;
  try {
    context = new AudioContext({ latencyHint: 'interactive' });
  } catch {
    return null;
  }
  const mute = new GainNode(context, { gain: muted ? 0 : 1 });
  mute.connect(context.destination);
  const scheduler = new ToneScheduler(context, mute);
  scheduler.clock = new AudioClock(context, (mapping) => scheduler.remap(mapping));
  context.resume().catch(() => {});
  return { context, mute, scheduler, clock: scheduler.clock };
}
