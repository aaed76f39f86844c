// The verse catalogue as the tests read it, from the program's own source,
// and the board's pattern of dashes that tells a verse from the others.
import fs from 'node:fs';
import path from 'node:path';

import { repository } from './browser.mjs';

// The hundred entries of src/verses/verse_catalogue.cpp: { line1, line2, reference }.
export function verseCatalogue() {
  const source = fs.readFileSync(path.join(repository, 'src/verses/verse_catalogue.cpp'), 'utf8');
  const entries = [...source.matchAll(/^\s*\{"([^"]*)", "([^"]*)", "([^"]*)"\},\s*\/\/ \d+$/gm)];
  const verses = entries.map(([, line1, line2, reference]) => ({ line1, line2, reference }));
  if (verses.length !== 100) throw new Error(`read ${verses.length} verses from the catalogue, not 100`);
  return verses;
}

// The board's pattern of a verse line: blanks stay, everything else is a dash.
export function maskOf(line) {
  return line.replace(/[^ ]/g, '-');
}

// The text of a board row from column 13, trailing blanks removed.
export function boardRow(screen, row) {
  return screen[row - 1].substring(12).trimEnd();
}

// The entries whose lines the board on `screen` could be hiding.
export function candidates(screen, verses = verseCatalogue()) {
  const line1 = boardRow(screen, 13);
  const line2 = boardRow(screen, 14);
  return verses.filter((verse) => maskOf(verse.line1) === line1 && maskOf(verse.line2) === line2);
}
