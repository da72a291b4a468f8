// DOS names are bytes: the module's file system holds a name's bytes as the
// characters 0 to 255, as a Linux directory holds them, so that 80h-FFh
// reach the host-directory volume unchanged (emscripten's own glue decodes
// paths as UTF-8, which turns B0h into a character that swallows the bytes
// after it). The page writes a browser's Unicode name as its UTF-8 bytes.
function vt3BytesToString(ptr) {
  let text = '';
  for (let at = ptr; HEAPU8[at]; at++) text += String.fromCharCode(HEAPU8[at]);
  return text;
}
SYSCALLS.getStr = vt3BytesToString;
// Names going back (a directory's entries, the working directory, a
// link) and the strings ccall hands in; a character above FFh, which no
// byte stands for, becomes '?', which no DOS name holds.
stringToUTF8 = (text, at, room) => {
  let n = 0;
  for (; n < text.length && n < room - 1; n++) {
    const code = text.charCodeAt(n);
    HEAPU8[at + n] = code > 0xFF ? 0x3F : code;
  }
  if (room > 0) HEAPU8[at + n] = 0;
  return n;
};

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
    return vt3BytesToString(Module['_vt3_events']()).split('\n').filter(line => line !== '');
  },
};

// A DOS program the program runs goes to the page's DOSBox, when the page
// gives one: runner(job) resolving to the outcome (DosJob and DosOutcome of
// page/types.d.ts). stop() ends the runner's DOSBox.
Module['vt3']['setDosRunner'] = (runner, stop) => {
  Module.vt3DosRunner = runner;
  Module.vt3DosStop = stop;
};

// Every file below `dir` of the module's file system (relative to its root,
// as the page's DOSBox sees it) and, with `dirs`, every directory.
function vt3TreeOf(dir, dirs) {
  const out = [];
  const walk = path => {
    for (const name of FS.readdir('/' + path).sort()) {
      if (name === '.' || name === '..') continue;
      const child = path + '/' + name;
      if (FS.isDir(FS.stat('/' + child).mode)) {
        if (dirs) out.push({path: child, contents: null});
        walk(child);
      } else {
        out.push({path: child, contents: FS.readFile('/' + child)});
      }
    }
  };
  if (FS.analyzePath('/' + dir).exists) walk(dir);
  return out;
}

function vt3SameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// The end state of a kept directory made the module's: new and changed files
// written, files and directories the program removed removed.
function vt3TakeBack(dir, after) {
  const before = new Map(vt3TreeOf(dir, true).map(f => [f.path, f.contents]));
  const now = new Map(after.filter(f => f.path.startsWith(dir + '/')).map(f => [f.path, f.contents]));
  let changed = 0;
  for (const [path, contents] of now) {
    if (path.split('/').some(part => part === '..' || part === '.' || part === '')) continue;
    const had = before.get(path);
    if (contents === null) {
      if (had === undefined) { FS.mkdir('/' + path); changed++; }
    } else if (had === undefined || had === null || !vt3SameBytes(had, contents)) {
      FS.writeFile('/' + path, contents);
      changed++;
    }
  }
  for (const [path, contents] of [...before].reverse()) {
    if (now.has(path)) continue;
    if (contents === null) FS.rmdir('/' + path); else FS.unlink('/' + path);
    changed++;
  }
  return changed;
}

// What the page's DOSBox holds now, taken back while the game still runs.
Module['vt3']['takeBack'] = (kept, files) =>
    kept.reduce((changed, dir) => changed + vt3TakeBack(dir, files), 0);

Module.vt3RunDosJob = async job => {
  const files = [];
  for (const mount of job['mounts']) files.push(...vt3TreeOf(mount['path'], false));
  for (const image of job['images'])
    files.push({path: image['path'], contents: FS.readFile('/' + image['path'])});
  files.push(...vt3TreeOf(job['own'], false));
  // The diskettes stay as they were; the other drives take what the program wrote.
  const kept = job['mounts'].filter(m => m['drive'] > 'B').map(m => m['path']);
  const result = await Module.vt3DosRunner({
    files, commands: job['commands'], kept, program: job['program'],
    status: job['own'] + '/STATUS.TXT', started: job['own'] + '/STARTED.TXT'});
  // Without files (DOSBox never ran, or its files could not be read) the
  // drives stay as they were: an empty list would empty them.
  let changed = 0;
  if (Array.isArray(result.files))
    for (const dir of kept) changed += vt3TakeBack(dir, result.files);
  if (typeof performance !== 'undefined') performance.mark('vt3-dos-written');
  Module.vt3DosChanged = changed;
  return [result.how, result.code || 0, (result.cause || '').replace(/[\t\n]/g, ' ')].join('\t');
};
