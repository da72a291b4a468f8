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
