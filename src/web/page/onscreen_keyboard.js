// @ts-check
// The on-screen PC keyboard for touch screens (and anyone who asks for it):
// each key a button named as the key, Ctrl, Alt and Shift held down for the
// next key. A key is handed on as the browser would describe it,
// {code, key, ctrl, alt, shift}, so it reaches vt3 and DOSBox alike.

/** @typedef {{label: string, code: string, key: string, wide?: string}} KeyCap */
/** @type {(row: string) => KeyCap[]} */
const Letters = row => [...row].map(c => ({label: c, code: 'Key' + c, key: c.toLowerCase()}));
/** @type {KeyCap[]} */
const Digits = [...'1234567890'].map(d => ({label: d, code: 'Digit' + d, key: d}));
/** @type {(label: string, code: string, key?: string, wide?: string) => KeyCap} */
const Named = (label, code, key, wide) => ({label, code, key: key || code, wide});
const ShiftedDigits = {1: '!', 2: '@', 3: '#', 4: '$', 5: '%', 6: '^', 7: '&', 8: '*', 9: '(', 0: ')'};

const Rows = [
  [Named('Esc', 'Escape'), ...Array.from({length: 12}, (_, i) => Named('F' + (i + 1), 'F' + (i + 1)))],
  [...Digits, Named('Backspace', 'Backspace', '', 'wide')],
  Letters('QWERTYUIOP'),
  [...Letters('ASDFGHJKL'), Named('Enter', 'Enter', '', 'wide')],
  [Named('Shift', 'ShiftLeft'), ...Letters('ZXCVBNM'), Named('.', 'Period', '.'),
   Named(',', 'Comma', ','), Named('\\', 'Backslash', '\\')],
  [Named('Ctrl', 'ControlLeft'), Named('Alt', 'AltLeft'), Named('Space', 'Space', ' ', 'space'),
   Named('←', 'ArrowLeft'), Named('↑', 'ArrowUp'), Named('↓', 'ArrowDown'), Named('→', 'ArrowRight')],
];
const Modifiers = {ControlLeft: 'ctrl', AltLeft: 'alt', ShiftLeft: 'shift'};
const Spoken = {'←': 'Left arrow', '↑': 'Up arrow', '↓': 'Down arrow', '→': 'Right arrow',
                '.': 'Full stop', ',': 'Comma', '\\': 'Backslash'};

export class OnScreenKeyboard {
  // `send(key)` gets each key pressed.
  /** @param {HTMLElement} container @param {(key: import('./types').PcKey) => void} send */
  constructor(container, send) {
    this.container = container;
    this.held = {ctrl: false, alt: false, shift: false};
    this.buttons = {};
    for (const row of Rows) {
      const line = document.createElement('div');
      line.className = 'row';
      // Where a narrow screen (page.css) breaks the row in two even halves.
      const half = Math.ceil(row.length / 2);
      for (const [at, key] of row.entries()) {
        if (at === half) {
          const cut = document.createElement('span');
          cut.className = 'cut';
          line.append(cut);
        }
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = key.label;
        button.dataset.code = key.code;
        if (Spoken[key.label]) button.setAttribute('aria-label', Spoken[key.label]);
        if (key.wide) button.classList.add(key.wide);
        if (Modifiers[key.code]) button.setAttribute('aria-pressed', 'false');
        // The screen keeps the focus, so the real keys go on reaching it.
        button.addEventListener('mousedown', e => e.preventDefault());
        button.addEventListener('click', () => this.press(key, send));
        this.buttons[key.code] = button;
        line.append(button);
      }
      container.append(line);
    }
  }

  press(key, send) {
    const modifier = Modifiers[key.code];
    if (modifier) {
      this.held[modifier] = !this.held[modifier];
      this.buttons[key.code].setAttribute('aria-pressed', String(this.held[modifier]));
      return;
    }
    const {ctrl, alt, shift} = this.held;
    let character = key.key;
    if (shift && /^[a-z]$/.test(character)) character = character.toUpperCase();
    else if (shift && ShiftedDigits[character]) character = ShiftedDigits[character];
    send({code: key.code, key: character, ctrl, alt, shift});
    for (const [code, name] of Object.entries(Modifiers)) {
      this.held[name] = false;
      this.buttons[code].setAttribute('aria-pressed', 'false');
    }
  }

  get shown() { return !this.container.hidden; }
  show(shown) { this.container.hidden = !shown; }
}
