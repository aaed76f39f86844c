// Steps of a puzzle played through the page as a player plays them, for
// the tests and benchmarks that need a turn, not a whole game: a letter
// turn, a lost puzzle, and the letters that the hidden verse holds.
import { candidates } from './catalogue.mjs';
import { latenessMs } from './instrument.mjs';

export const kLevelPrompt = 'SELECT LEVEL (1, 2 OR 3): ';
export const kActionPrompt = 'SELECT ACTION: ';

// The tones scheduled after the first `count`, once each is placed on the audio clock or dropped.
export async function tonesAfter(game, count, expected) {
  await game.waitFor(
    (n, m) => {
      const tones = window.hiddenverse.tones().slice(n);
      return tones.length >= m && tones.every((tone) => tone.stop !== null || tone.dropped);
    },
    `${expected} tones placed`,
    undefined,
    count,
    expected,
  );
  return (await game.hook('tones')).slice(count);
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
  const count = (await game.hook('tones')).length;
  await game.type('a\r');
  await game.waitForTextAt(18, 28, 'ENTER YOUR SELECTION: ');
  await game.type(`${letter}\r`);
  const hit = (await game.waitForEither(['CORRECT!', 'OOPS'])) === 0;
  await tonesAfter(game, count, hit ? 3 : 1);
  const lateness = await game.page.evaluate(latenessMs, (await game.hook('tones')).slice(count));
  await game.waitForTextAt(22, 28, 'PRESS SPACE BAR TO CONTINUE');
  await game.type(' ');
  await game.waitForTextAt(20, 28, kActionPrompt);
  return { lateness, tones: (await game.hook('tones')).slice(count) };
}

// Wrong guesses from the action prompt until the puzzle is lost; the lost
// puzzle's two tones. It ends on the lost puzzle's screen.
export async function losePuzzle(game, lines) {
  for (;;) {
    const count = (await game.hook('tones')).length;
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
      return (await tonesAfter(game, count, 3)).slice(1);
    }
    await game.waitForTextAt(22, 36, 'PRESS SPACE BAR TO CONTINUE');
    await game.type(' ');
    await game.waitForTextAt(20, 28, kActionPrompt);
  }
}
