// Tones found in rendered samples: the runs of sound between silences, with
// their first sample, their length and their frequency, as a recording of
// a square-wave tone generator shows them.

// The tones in `samples` at `rate`: runs of non-zero samples apart by at
// least `gapSamples` zero samples. Each is { first, length, hz }: the first
// sounding sample, the number of samples from it to the last sounding one,
// and the frequency from its rising zero crossings.
export function toneSegments(samples, rate, gapSamples = Math.round(rate / 1000)) {
  const segments = [];
  let first = -1;
  let last = -1;
  const close = () => {
    if (first >= 0) segments.push({ first, length: last - first + 1, hz: frequency(samples, first, last, rate) });
    first = -1;
  };
  for (let i = 0; i < samples.length; i++) {
    if (samples[i] === 0) continue;
    if (first >= 0 && i - last > gapSamples) close();
    if (first < 0) first = i;
    last = i;
  }
  close();
  return segments;
}

// The frequency of the wave from `first` to `last`: whole periods between
// its first and last rising zero crossing, each placed between two samples.
function frequency(samples, first, last, rate) {
  const crossings = [];
  for (let i = first + 1; i <= last; i++) {
    const a = samples[i - 1];
    const b = samples[i];
    if (a < 0 && b >= 0) crossings.push(i - 1 + a / (a - b));
  }
  if (crossings.length < 2) return 0;
  return ((crossings.length - 1) * rate) / (crossings.at(-1) - crossings[0]);
}

// Decodes the little-endian 32-bit float samples of a base64 text.
export function samplesFromBase64(text) {
  const bytes = Buffer.from(text, 'base64');
  return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
}
