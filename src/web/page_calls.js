// The calls a page makes, as Module.vt3, over the exports of Exports.cpp.
// Only run() goes through ccall, which gives the promise of the run's end:
// while a run is under way ccall itself waits for it, so every other call
// goes straight to its export.
Module['vt3'] = {
  // Resolves to the run's status once it ends (see vt3_run).
  run(settings) {
    if (Module['_vt3_state']() !== 0) return Promise.resolve(1);
    return Module['ccall']('vt3_run', 'number', ['string'], [settings], {async: true});
  },
  // 0: no run; 1: running or sleeping; 2: waiting for a key.
  state() { return Module['_vt3_state'](); },
  message() { return UTF8ToString(Module['_vt3_message']()); },
  // A key for the PC: its character, or 0 and its scan code.
  key(character, scan) { Module['_vt3_key'](character, scan); },
  // Keys in the notation of vt3's --keys; false when one is not understood.
  keys(notation) {
    const text = allocateUTF8(notation);
    try {
      return Module['_vt3_keys'](text) === 0;
    } finally {
      _free(text);
    }
  },
  stop() { Module['_vt3_stop'](); },
  // A copy of the 4,000 bytes of the text page (character, attribute).
  screen() {
    const at = Module['_vt3_screen']();
    return HEAPU8.slice(at, at + 4000);
  },
  cursor() {
    const at = Module['_vt3_cursor']();
    const c = HEAPU8.subarray(at, at + 5);
    return {row: c[0], column: c[1], startLine: c[2], endLine: c[3], visible: c[4] === 1};
  },
  // The events since the last call, one string each ("key 0D", "command CD\",
  // "tone-start 500", "tone 500 200", "bell", "end").
  events() {
    return UTF8ToString(Module['_vt3_events']()).split('\n').filter(line => line !== '');
  },
};
