// The page's choice of the next game's verses: the built-in ones, a verse
// file the player chooses (the picker, or a file dropped on the page), the
// Spanish sample beside the page, a list the address names, or the list
// kept from the last visit. Each list is read by the program's own reader
// as it comes (`check`): one with faults is shown with its faults and never
// played, one that cannot be had says why, and the list in use stays. A
// list chosen is kept for the next visit (verse_lists.js). While a game
// runs the choice is closed.
import {
  fetchList,
  forgetList,
  keepList,
  keptList,
  listInAddress,
  ListProblem,
  readChosenFile,
  shownName,
} from './verse_lists.js';

// The sample the page offers, shipped beside it.
const kSample = 'reina-valera-1909.txt';

const count = (n, one) => `${n} ${one}${n === 1 ? '' : 's'}`;

export class VerseChoice {
  // `elements`: the picker (a file input), the sample's and the built-in
  // verses' buttons, the line that says what is in use and what went wrong
  // (a status), and the problem's section with its words and list of faults.
  // `check(list)` reads { name, bytes } with the program's reader: { count }
  // of its verses, or { faults, faultCount } in the program's words.
  // `onLayout()` hears of the problem shown or hidden; `onChosen()` of a
  // list the player chose, now in use.
  constructor(elements, { check, onLayout, onChosen }) {
    Object.assign(this, elements);
    this.check = check;
    this.onLayout = onLayout;
    this.onChosen = onChosen;
    this.list = null; // in use: { name, bytes, count }, or null for the built-in verses
    this.said = 'Verses: built-in.'; // what is in use, in words
    this.open = true;
    this.settled = Promise.resolve();

    this.picker.addEventListener('change', () => {
      const [file] = this.picker.files;
      this.picker.value = '';
      if (file) this.choose(async () => ({ name: shownName(file.name), bytes: await readChosenFile(file) }), true);
    });
    this.sample.addEventListener('click', () =>
      this.choose(async () => ({ name: kSample, bytes: await fetchList(kSample) }), true),
    );
    this.builtIn.addEventListener('click', () => {
      this.settled = this.settled.then(() => {
        forgetList();
        this.leaveAddress();
        this.use(null, 'Verses: built-in.');
        this.onChosen();
      });
    });
    this.listenForDrops(document.getElementById('stage'));
  }

  // At the page's start: the list kept from the last visit, then the one
  // the address names, if any (which is kept in its place).
  begin(search = window.location.search) {
    const kept = keptList();
    if (kept) {
      kept.name = shownName(kept.name);
      this.choose(() => kept, false, ', kept from your last visit');
    }
    const named = listInAddress(search);
    if (named?.refused !== undefined) {
      this.settled = this.settled.then(() =>
        this.showProblem(
          `The address names a verse list the page does not load: “${named.refused}”`,
          'A list is named by its file name alone, for a file beside the page ending in .txt, as in ?\u2060verses=week-3.txt.',
        ),
      );
    } else if (named) {
      this.choose(async () => ({ name: shownName(named.name), bytes: await fetchList(named.name) }), false);
    }
  }

  // The list the next game plays, { name, bytes, count }, or null for the
  // built-in verses, once every choice under way is settled.
  inUse() {
    return this.settled.then(() => this.list);
  }

  // Opens or closes the choice: closed while a game runs, and then the
  // problem shown goes.
  setOpen(open) {
    this.open = open;
    for (const control of [this.picker, this.sample, this.builtIn]) control.disabled = !open;
    if (!open) this.hideProblem();
  }

  // Takes the list `get()` gives (or the problem it throws), after those
  // chosen before it: `byPlayer` where the player chose it, who then hears
  // of its faults first; `how` says where it came from.
  choose(get, byPlayer, how = null) {
    // A fault of the page's own is told on the console, and the choices
    // after it, and the game's start, still go ahead.
    this.settled = this.settled.then(() => this.take(get, byPlayer, how)).catch((error) => console.error(error));
  }

  async take(get, byPlayer, how) {
    let list;
    try {
      list = await get();
    } catch (problem) {
      if (!(problem instanceof ListProblem)) throw problem;
      this.showProblem(`${problem.file} could not be loaded`, `${problem.reason}.`, byPlayer);
      return;
    }
    let result;
    try {
      result = await this.check(list);
    } catch {
      this.showProblem(`${list.name} could not be read`, "The game's program did not load: reload the page.", byPlayer);
      return;
    }
    if (result.faults !== undefined) {
      // A kept list the program no longer plays is not kept any more.
      if (how !== null) forgetList();
      const title = `${list.name} cannot be played: it has ${count(result.faultCount, 'fault')}`;
      const words = 'Nothing is played from a file with a fault. Mend these and choose it again:';
      this.showProblem(
        title,
        words,
        byPlayer,
        result.faults.split('\n').filter((line) => line !== ''),
      );
      return;
    }
    if (how === null) {
      const notKept = keepList(list);
      how = notKept === null ? '' : `; not kept for the next visit, as ${notKept}`;
    }
    if (byPlayer) this.leaveAddress();
    this.use({ ...list, count: result.count }, `Verses: ${list.name}, ${count(result.count, 'verse')}${how}.`);
    if (byPlayer) this.onChosen();
  }

  use(list, said) {
    this.list = list;
    this.said = said;
    this.builtIn.hidden = list === null;
    this.hideProblem();
  }

  // Where the address named a list, the page's address no longer names it
  // once another is chosen, so that a reload keeps the choice.
  leaveAddress() {
    const address = new URL(window.location.href);
    if (!address.searchParams.has('verses')) return;
    address.searchParams.delete('verses');
    window.history.replaceState(window.history.state, '', address);
  }

  // Says what went wrong after what is in use, and shows why under the
  // page's controls, with the list of faults where there are any; for a
  // problem the player caused, the focus goes there.
  showProblem(title, words, byPlayer = false, faults = []) {
    this.now.textContent = `${this.said} ${title}.`;
    this.problemWords.textContent = words;
    this.faultList.replaceChildren(
      ...faults.map((line) => Object.assign(document.createElement('li'), { textContent: line })),
    );
    this.problem.hidden = false;
    this.onLayout();
    if (byPlayer) this.problem.focus();
  }

  hideProblem() {
    this.now.textContent = this.said;
    if (this.problem.hidden) return;
    this.problem.hidden = true;
    this.onLayout();
  }

  // A verse file dropped anywhere on the page is chosen as with the picker;
  // while a file is dragged over it, the page shows it takes one.
  listenForDrops(stage) {
    const files = (event) => event.dataTransfer?.types.includes('Files');
    window.addEventListener('dragover', (event) => {
      if (!files(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = this.open ? 'copy' : 'none';
      stage.classList.toggle('dropping', this.open);
    });
    window.addEventListener('dragleave', (event) => {
      if (event.relatedTarget === null) stage.classList.remove('dropping');
    });
    window.addEventListener('drop', (event) => {
      if (!files(event)) return;
      event.preventDefault();
      stage.classList.remove('dropping');
      const [file] = event.dataTransfer.files;
      if (!this.open) this.now.textContent = `${this.said} A verse file can be chosen once the game has ended.`;
      else if (file) this.choose(async () => ({ name: shownName(file.name), bytes: await readChosenFile(file) }), true);
    });
  }
}
