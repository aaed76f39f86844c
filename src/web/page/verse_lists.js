// The player's own verse lists, as the page gets and keeps them: read from
// a file chosen or dropped on the page, or fetched from beside the page
// where the address names one (?verses=NAME.txt), and kept in the browser's
// storage for the next visit. What a list holds and whether it can be
// played is the program's to say (its verse-file reader); here only the
// file's name, its size and where it may come from are judged.

// The largest verse file read, as the program's reader has it (4 MiB).
export const kLargestVerseFile = 4 * 1024 * 1024;
// The largest list kept for the next visit. The browsers give a site about
// 5 MB of storage, counted by some in UTF-16 (two bytes a character): a
// list of up to 2 MiB fits in any of them, and 10,000 long two-line verses
// with their references take about 1.3 MB. A larger one plays for the visit.
export const kLargestKept = 2 * 1024 * 1024;

const kKeptList = 'hiddenverse.verses';

// Why a list could not be had, in words for the player (`reason`, for "NAME: reason").
export class ListProblem extends Error {
  constructor(name, reason) {
    super(`${name}: ${reason}`);
    this.file = name;
    this.reason = reason;
  }
}

// A name as the page shows it: characters that show nothing or move the
// text around (controls, direction marks) become "?", and a very long one
// is cut short.
export function shownName(name) {
  const shown = String(name).replace(/[\p{Cc}\p{Cf}\u2028\u2029]/gu, '?');
  return shown.length > 80 ? `${shown.slice(0, 79)}…` : shown;
}

// A list named by the address, as ?verses=NAME: { name } for one the page
// may fetch, { refused } for one it will not (NAME as given, shown safely),
// or null where the address names none. A list is a file beside the page:
// a bare name of letters, digits, blanks, dots, dashes and underscores,
// ending in .txt, with no ".." in it; so no other folder, origin or scheme
// can be named, and nothing is fetched but from this page's own folder.
export function listInAddress(search) {
  const name = new URLSearchParams(search).get('verses');
  if (name === null) return null;
  const bare = /^[\p{L}\p{N}_][\p{L}\p{N} ._-]{0,95}\.txt$/iu;
  return bare.test(name) && !name.includes('..') ? { name } : { refused: shownName(name) };
}

// The bytes of a list beside the page, fetched from the page's own origin.
export async function fetchList(name, base = document.baseURI) {
  const url = new URL(encodeURIComponent(name), base);
  if (url.origin !== new URL(base).origin) throw new ListProblem(name, 'not on this site');
  let response = null;
  try {
    response = await fetch(url, { mode: 'same-origin', credentials: 'same-origin', cache: 'no-cache' });
  } catch {
    // No answer: said below.
  }
  if (response === null) throw new ListProblem(name, 'no answer from the server');
  if (!response.ok) throw new ListProblem(name, `the server answered ${response.status} ${response.statusText}`.trim());
  return readAtMost(name, response);
}

// The whole body, refused once it grows past the largest verse file.
async function readAtMost(name, response) {
  const said = Number(response.headers.get('content-length'));
  if (said > kLargestVerseFile) throw tooLarge(name, said);
  const parts = [];
  let size = 0;
  const reader = response.body?.getReader();
  for (;;) {
    let part = { done: true };
    try {
      if (reader) part = await reader.read();
    } catch {
      throw new ListProblem(name, 'the transfer broke off before the end of the file');
    }
    const { done, value } = part;
    if (done) break;
    size += value.length;
    if (size > kLargestVerseFile) {
      reader.cancel();
      throw tooLarge(name, kLargestVerseFile, 'more than ');
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// The bytes of a file the player chose or dropped.
export async function readChosenFile(file) {
  if (file.size > kLargestVerseFile) throw tooLarge(file.name, file.size);
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    throw new ListProblem(file.name, `the browser could not read the file (${error?.name ?? 'error'})`);
  }
}

function tooLarge(name, size, more = '') {
  return new ListProblem(name, `the file has ${more}${size} bytes; at most 4 MiB (${kLargestVerseFile} bytes) fit`);
}

// --- kept for the next visit ---

// The list kept at the last visit, { name, bytes }, or null.
export function keptList(storage = window.localStorage) {
  try {
    const { name, text } = JSON.parse(storage.getItem(kKeptList));
    if (typeof name === 'string' && typeof text === 'string') return { name, bytes: new TextEncoder().encode(text) };
  } catch {
    // None kept, storage off, or not one of ours.
  }
  return null;
}

// Keeps `list` for the next visit: null where it was kept, else why not,
// in words. A list larger than kLargestKept is not kept, nor one the
// browser will not keep (storage off or full); then the list before it is
// forgotten too, as it is no longer the last chosen.
export function keepList(list, storage = window.localStorage) {
  let why = 'it is larger than 2 MiB';
  if (list.bytes.length <= kLargestKept) {
    try {
      // Only a list the program plays is kept, and that is UTF-8.
      const text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(list.bytes);
      storage.setItem(kKeptList, JSON.stringify({ name: list.name, text }));
      return null;
    } catch {
      why = 'this browser keeps no more';
    }
  }
  forgetList(storage);
  return why;
}

export function forgetList(storage = window.localStorage) {
  try {
    storage.removeItem(kKeptList);
  } catch {
    // Storage off: nothing was kept.
  }
}
