// What the tests and benchmarks put into a page before its own scripts run,
// to stand where the browser or the machine would: they stop the page's
// audio context from outside, make its timers fire late or hold them, and
// tell it of a change of pixel ratio. Also the measure of a tone's
// lateness. Each function here runs in the page.

// Run in the page before its own scripts (page.evaluateOnNewDocument):
// - window.testAudioContexts: the page's audio contexts, to stop one from outside;
// - window.testShows: for each pageshow, whether the page came back from the back-forward cache;
// - window.testTimerLatenessMs: how much later than asked every page timer fires;
// - window.testHoldTimers and window.testReleaseTimers(): timers due while
//   held fire only when released, so the program stays where it is;
// - window.testRatioQueries: the media queries the page watches for its
//   pixel ratio. Headless Chromium changes the ratio without telling them,
//   as a real browser does; a test tells them (ratioChanged below).
export function instrumentPage() {
  window.testAudioContexts = [];
  const PageAudioContext = window.AudioContext;
  window.AudioContext = class extends PageAudioContext {
    constructor(...args) {
      super(...args);
      window.testAudioContexts.push(this);
    }
  };
  window.testShows = [];
  window.addEventListener('pageshow', (event) => window.testShows.push(event.persisted));
  window.testTimerLatenessMs = 0;
  window.testHoldTimers = false;
  const held = [];
  const pageSetTimeout = window.setTimeout;
  window.setTimeout = (callback, ms = 0, ...args) =>
    pageSetTimeout(function fire() {
      if (window.testHoldTimers) held.push(fire);
      else callback(...args);
    }, ms + window.testTimerLatenessMs);
  window.testReleaseTimers = () => {
    window.testHoldTimers = false;
    for (const fire of held.splice(0)) fire();
  };
  window.testRatioQueries = [];
  const pageMatchMedia = window.matchMedia.bind(window);
  window.matchMedia = (query) => {
    const list = pageMatchMedia(query);
    if (query.includes('resolution')) window.testRatioQueries.push(list);
    return list;
  };
}

// Tells the page's media queries that the pixel ratio has changed.
export function ratioChanged() {
  for (const list of window.testRatioQueries.splice(0)) list.dispatchEvent(new Event('change'));
}

// How late each tone of `tones` starts on the audio clock, in ms, against
// the audio clock's time at the tone's game time. That time is read here,
// apart from the page's own mapping: the audio clock's present time lags by
// up to a callback buffer, so the freshest of many readings is taken. None
// in a page that was not instrumented.
export function latenessMs(tones) {
  const context = window.testAudioContexts?.[0];
  if (!context) return [];
  let offset = -Infinity;
  const until = performance.now() + 60;
  while (performance.now() < until) offset = Math.max(offset, context.currentTime - performance.now() / 1000);
  return tones.map((tone) => (tone.start - (tone.startNs / 1e9 + offset)) * 1000);
}
