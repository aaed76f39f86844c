// The page's controls around the game: the sound switch, whose setting is
// kept for the next visit; the row of on-screen keys for what soft keyboards
// lack, shown on touch screens and switched by the player; and the key that
// takes the focus from the game to the controls and back (Alt+S: the game
// keeps Tab, and the browser's F6 goes to its own address bar). Keys pressed
// on a control are the control's: Space and Enter act on it and never reach
// the game.

const kSoundSetting = 'hiddenverse.sound';
const kKeyRowSetting = 'hiddenverse.keys';

// The setting kept under `name`, or null where the browser keeps none.
function loadSetting(name) {
  try {
    return window.localStorage.getItem(name);
  } catch {
    return null;
  }
}

function saveSetting(name, value) {
  try {
    window.localStorage.setItem(name, value);
  } catch {
    // A browser that keeps nothing (storage off, or full): the setting lasts the visit.
  }
}

// Whether a keydown is the focus switch: Alt+S, by the key's place, so that
// it is the same on every layout.
export function isFocusSwitch(event) {
  return event.altKey && !event.ctrlKey && !event.metaKey && event.code === 'KeyS';
}

export class PageControls {
  // `elements`: the sound switch, the key row's switch, the key row and the
  // bar that holds the controls. `game` is the game's text field (focus(),
  // hasFocus()). `onMute(muted)` hears of the sound switch, `onKey(key)` of
  // an on-screen key, `onLayout()` of the key row shown or hidden;
  // `gameRuns()` tells whether a game is running.
  constructor({ muteButton, keyRowButton, keyRow, bar }, { game, onMute, onKey, onLayout, gameRuns }) {
    this.muteButton = muteButton;
    this.keyRowButton = keyRowButton;
    this.keyRow = keyRow;
    this.bar = bar;
    this.game = game;
    this.onMute = onMute;
    this.onLayout = onLayout;
    this.muted = loadSetting(kSoundSetting) === 'off';
    this.showMuted();

    muteButton.addEventListener('click', (event) => {
      this.muted = !this.muted;
      saveSetting(kSoundSetting, this.muted ? 'off' : 'on');
      this.showMuted();
      onMute(this.muted);
      this.backToGame(event);
    });

    const keyRowSetting = loadSetting(kKeyRowSetting);
    const touch = window.matchMedia?.('(pointer: coarse)').matches ?? false;
    this.showKeyRow(keyRowSetting === null ? touch : keyRowSetting === 'shown');
    keyRowButton.addEventListener('click', (event) => {
      this.showKeyRow(keyRow.hidden);
      saveSetting(kKeyRowSetting, keyRow.hidden ? 'hidden' : 'shown');
      this.backToGame(event);
    });
    this.gameRuns = gameRuns;

    for (const button of keyRow.querySelectorAll('button[data-key]')) {
      // A tap keeps the focus, and with it the soft keyboard, in the game.
      button.addEventListener('pointerdown', (event) => {
        if (game.hasFocus()) event.preventDefault();
      });
      button.addEventListener('click', () => onKey({ name: button.dataset.key, value: 0 }));
    }
  }

  // A switch clicked or tapped during a game gives the keys back to the game;
  // one worked from the keyboard keeps the focus, where the player put it.
  backToGame(event) {
    if (event.detail > 0 && this.gameRuns()) this.game.focus();
  }

  showMuted() {
    this.muteButton.setAttribute('aria-pressed', String(this.muted));
    this.muteButton.textContent = this.muted ? 'Sound: off' : 'Sound: on';
  }

  showKeyRow(shown) {
    this.keyRow.hidden = !shown;
    this.keyRowButton.setAttribute('aria-expanded', String(shown));
    this.onLayout();
  }

  // Whether `element` is one of the page's controls, not the game.
  owns(element) {
    return element instanceof Element && (this.bar.contains(element) || this.keyRow.contains(element));
  }

  // Takes what a keydown asks of the controls: the focus switch, or any key
  // pressed on a control. Returns whether the key was the controls' (and so
  // never the game's).
  takeKey(event) {
    if (isFocusSwitch(event)) {
      event.preventDefault();
      if (this.owns(event.target)) this.game.focus();
      else this.firstControl().focus();
      return true;
    }
    if (!this.owns(event.target)) return false;
    // Esc on a control goes back to the game, as the switch does.
    if (event.key === 'Escape') {
      event.preventDefault();
      this.game.focus();
    }
    return true;
  }

  firstControl() {
    return [...this.bar.querySelectorAll('button'), ...this.keyRow.querySelectorAll('button')].find(
      (button) => !button.hidden && !button.closest('[hidden]'),
    );
  }
}
