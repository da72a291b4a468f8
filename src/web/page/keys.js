// @ts-check
// A browser key as vt3's key notation ("Y", "<Enter>", "<F1>", "<Ctrl+C>"),
// the table the module reads keys in; null for a key the PC has no code for
// here (the browser keeps it).

const Named = {
  Enter: '<Enter>', Escape: '<Esc>', Tab: '<Tab>', Backspace: '<Backspace>',
  ArrowUp: '<Up>', ArrowDown: '<Down>', ArrowLeft: '<Left>', ArrowRight: '<Right>',
  Home: '<Home>', End: '<End>', PageUp: '<PgUp>', PageDown: '<PgDn>',
  Insert: '<Ins>', Delete: '<Del>',
};

export function keyNotation(event) {
  if (event.metaKey) return null;
  // Ctrl and Alt with a letter by its place on the keyboard, whatever the
  // layout makes of it.
  const letter = /^Key([A-Z])$/.exec(event.code || '');
  if (event.ctrlKey && !event.altKey && letter) return '<Ctrl+' + letter[1] + '>';
  if (event.altKey && !event.ctrlKey && letter) return '<Alt+' + letter[1] + '>';
  if (event.ctrlKey || event.altKey) {
    // AltGr reaches the page as Ctrl+Alt with the character it makes.
    if (!(event.ctrlKey && event.altKey && event.key.length === 1)) return null;
  }
  if (Named[event.key]) return Named[event.key];
  const f = /^F([1-9]|1[0-2])$/.exec(event.key);
  if (f) return '<F' + f[1] + '>';
  if ([...event.key].length === 1) return event.key === '<' ? '<<>' : event.key;
  return null;
}

// A key as the on-screen keyboard and the page's key buttons give it,
// {code, key, ctrl, alt, shift}, in vt3's notation.
export function notationOf(key) {
  return keyNotation({code: key.code, key: key.key, ctrlKey: key.ctrl, altKey: key.alt,
                      shiftKey: key.shift, metaKey: false});
}

// "<Esc>", "<Ctrl+C>", "<F11>" (the page's key buttons) as such a key.
export function keyOfNotation(notation) {
  const [, modifier, name] = /^<(?:(Ctrl|Alt)\+)?(.+)>$/.exec(notation) || [];
  if (!name) return null;
  const code = name === 'Esc' ? 'Escape' : /^[A-Z]$/.test(name) ? 'Key' + name : name;
  const key = name === 'Esc' ? 'Escape' : name.length === 1 ? name.toLowerCase() : name;
  return {code, key, ctrl: modifier === 'Ctrl', alt: modifier === 'Alt', shift: false};
}

// The key that moves the focus out of the PC's screen to the page's
// controls (Tab being the PC's own there): Ctrl+], by its place on the keyboard.
export function isReleaseKey(event) {
  return event.ctrlKey && !event.altKey && event.code === 'BracketRight';
}

// Whether a key of the real keyboard is the PC's: typed on its screen (vt3's
// or DOSBox's), or with the focus nowhere in particular, but for Tab, which
// then goes through the page's controls as usual.
export function reachesThePc(event) {
  const target = event.target;
  if (target && target.classList && target.classList.contains('pc-screen')) return true;
  return (target === document.body || target === document.documentElement) && event.key !== 'Tab';
}
