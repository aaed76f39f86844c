// Steps of a puzzle played through the page as a player plays them, for
// the tests and benchmarks that need a turn, not a whole game: a letter
// turn, a lost puzzle, and the letters that the hidden verse holds.
import { candidates } from './catalogue.mjs';
import { latenessMs } from './instrument.mjs';

export const kLevelPrompt = 'SELECT LEVEL (1, 2 OR 3): ';
export const kActionPrompt = 'SELECT ACTION: ';

// Where the tones the game has scheduled end so far: the start of the last,
// in ns (tones start one after another, each later than the one before).
export async function lastTone(game) {
  return (await game.hook('tones')).at(-1)?.startNs ?? -1;
}

// The tones scheduled after the one that started at `markNs` (lastTone),
// once `expected` of them are placed on the audio clock or dropped. Found
// by their times, not their count: the page keeps only the last few hundred.
export async function tonesAfter(game, markNs, expected) {
  await game.waitFor(
    (mark, m) => {
      const tones = window.hiddenverse.tones().filter((tone) => tone.startNs > mark);
      return tones.length >= m && tones.every((tone) => tone.stop !== null || tone.dropped);
    },
    `${expected} tones placed`,
    undefined,
    markNs,
    expected,
  );
  return (await game.hook('tones')).filter((tone) => tone.startNs > markNs);
}

// The next letter to choose for a hit: one that every verse the board may
// hide holds, a consonant, which costs no demerit, or else a vowel. Letters
// come round again: a letter may be chosen twice.
export function hitLetters(screen) {
  const text = candidates(screen).map((verse) => `${verse.line1} ${verse.line2}`.toLowerCase());
  const held = (pool) => [...pool].filter((c) => text.every((line) => line.includes(c)));
  const hits = held('tnshrdlcmwgyfpbvk').length > 0 ? held('tnshrdlcmwgyfpbvk') : held('eaoiu');
  let turns = 0;
  return () => hits[turns++ % hits.length];
}

// Whether the verse on the board has two lines, so that a guess asks for two.
export function twoLines(screen) {
  return candidates(screen)[0].line2 !== '';
}

// A letter turn from the action prompt back to it: its tones, and how late
// each starts on the audio clock (the page needs instrumentPage).
export async function letterTurn(game, letter) {
  await game.type('a\r');
  await game.waitForTextAt(18, 28, 'ENTER YOUR SELECTION: ');
  const mark = await lastTone(game);
  await game.type(`${letter}\r`);
  const hit = (await game.waitForEither(['CORRECT!', 'OOPS'])) === 0;
  const tones = await tonesAfter(game, mark, hit ? 3 : 1);
  const lateness = await game.page.evaluate(latenessMs, tones);
  await game.waitForTextAt(22, 28, 'PRESS SPACE BAR TO CONTINUE');
  await game.type(' ');
  await game.waitForTextAt(20, 28, kActionPrompt);
  return { lateness, tones };
}

// Wrong guesses from the action prompt until the puzzle is lost; the lost
// puzzle's two tones. It ends on the lost puzzle's screen.
export async function losePuzzle(game, lines) {
  for (;;) {
    const mark = await lastTone(game);
    await game.type('b\r');
    if (lines === 2) {
      await game.waitForTextAt(18, 4, 'LINE 1: ');
      await game.type('not the verse\r');
      await game.waitForTextAt(19, 4, 'LINE 2: ');
      await game.type('nor this\r');
    } else {
      await game.waitForTextAt(18, 1, 'ENTER GUESS: ');
      await game.type('not the verse\r');
    }
    if ((await game.waitForEither(['THAT WAS YOUR LAST CHANCE', 'PRESS SPACE BAR TO CONTINUE'])) === 0) {
      return (await tonesAfter(game, mark, 3)).slice(1);
    }
    await game.waitForTextAt(22, 36, 'PRESS SPACE BAR TO CONTINUE');
    await game.type(' ');
    await game.waitForTextAt(20, 28, kActionPrompt);
  }
}
