// What the page says in words when the game cannot start or has ended.

// A start that failed: `kind` is "no-webassembly", "fetch" (a file did not
// come: `detail` says what the server or the network answered) or "compile"
// (the program came but the browser could not compile it).
export class StartFailure extends Error {
  constructor(kind, file = '', detail = '') {
    super(`${kind} ${file} ${detail}`.trim());
    this.kind = kind;
    this.file = file;
    this.detail = detail;
  }
}

// The words for a start that failed, with what to try.
export function startFailureWords(failure) {
  switch (failure.kind) {
    case 'no-webassembly':
      return (
        'Hidden Verse cannot start: it needs WebAssembly, which this browser does not offer or has ' +
        'turned off. Try a current version of Firefox, Chrome, Edge or Safari, or turn WebAssembly on again.'
      );
    case 'fetch':
      return (
        `Hidden Verse cannot start: its program (${failure.file}) could not be loaded (${failure.detail}). ` +
        'Check the connection and reload the page.'
      );
    default:
      return (
        `Hidden Verse cannot start: this browser could not compile its program (${failure.file}). ` +
        'Reload the page; if that does not help, try another browser.'
      );
  }
}

// What the server or the network answered for a file that did not come.
export function fetchDetail(response) {
  if (response === null) return 'no answer from the server';
  return `the server answered ${response.status}${response.statusText ? ` ${response.statusText}` : ''}`;
}

// The words for the end of a game: how it ended (its exit status, and the
// program's message for an error) and, where the page could not load the
// title file, what to try.
export function endWords(status, message, titleProblem = null) {
  let words;
  if (status === 0) words = 'The game has ended.';
  else if (status === 130) words = 'Ended with Ctrl-C.';
  else
    words = message ? `The game ended with an error: ${message}.` : `The game ended with an error (status ${status}).`;
  if (titleProblem !== null && status !== 0 && status !== 130) {
    words += ` The page could not load the title file (${titleProblem}); reload the page to try again.`;
  }
  return words;
}
