// @ts-check
// The one file that calls the web module (vt3.js and its exports): the rest
// of the page sees a Machine with plain methods, so a change of the module's
// calls is this file's alone.
/** @typedef {import('./types').RunSettings} RunSettings */
/** @typedef {import('./types').DosJob} DosJob */
/** @typedef {import('./types').DosOutcome} DosOutcome */
/** @typedef {import('./types').DosFile} DosFile */
/** @typedef {import('./types').Cursor} Cursor */

// A name as the module's file system holds it: its UTF-8 bytes, a character
// each, as a Linux directory holds a browser's name (see page_calls.js).
export function asBytes(name) {
  return String.fromCharCode(...new TextEncoder().encode(name));
}

// Loads the module; vt3.js has defined createVt3 as a page script. The
// build names vt3.wasm by its hash, in the page's link that preloads it.
export async function loadMachine() {
  const wasm = document.getElementById('module-wasm')?.getAttribute('href');
  const module = await globalThis.createVt3({locateFile: name => name.endsWith('.wasm') && wasm || name});
  return new Machine(module);
}

export class Machine {
  constructor(module) {
    this.m = module;
  }

  // Resolves to the run's status once it ends: the program's exit code, 1 a
  // failure of the module, 2 a bad setting, 4 stopped.
  /** @param {RunSettings} settings @returns {Promise<number>} */
  run(settings) { return this.m.vt3.run(settings); }
  // 0: no run; 1: running or sleeping; 2: waiting for a key.
  /** @returns {number} */
  state() { return this.m.vt3.state(); }
  /** @returns {string} */
  message() { return this.m.vt3.message(); }
  // Keys in the notation of vt3's --keys; false when one is not understood.
  /** @param {string} notation @returns {boolean} */
  keys(notation) { return this.m.vt3.keys(notation); }
  stop() { this.m.vt3.stop(); }
  // The page's DOSBox for the DOS programs the program runs (see
  // dosbox_in_page.js); the module hands over the files and takes back C's.
  /** @param {(job: DosJob) => Promise<DosOutcome>} runner @param {() => void} stop */
  setDosRunner(runner, stop) { this.m.vt3.setDosRunner(runner, stop); }
  // What DOSBox's files [{path, contents}] hold under the directories
  // `kept` made the module's; how many files and directories changed.
  /** @param {string[]} kept @param {DosFile[]} files @returns {number} */
  takeBack(kept, files) { return this.m.vt3.takeBack(kept, files); }
  /** @returns {Uint8Array} the 4,000 bytes of the text page */
  screen() { return this.m.vt3.screen(); }
  /** @returns {Cursor} */
  cursor() { return this.m.vt3.cursor(); }
  // Lines: "key 0D", "command COPY A:*.*", "tone-start 500", "tone 500 200",
  // "bell", "end".
  /** @returns {string[]} */
  events() { return this.m.vt3.events(); }

  // Files of the module's file system, by absolute path.
  exists(path) { return this.m.FS.analyzePath(path).exists; }
  isDirectory(path) {
    const at = this.m.FS.analyzePath(path);
    return at.exists && this.m.FS.isDir(at.object.mode);
  }
  /** @param {string} path @returns {Uint8Array<ArrayBuffer>} */
  readFile(path) { return this.m.FS.readFile(path); }
  /** @param {string} path @param {Uint8Array} bytes */
  writeFile(path, bytes) {
    this.makeDirectories(path.slice(0, path.lastIndexOf('/')));
    this.m.FS.writeFile(path, bytes);
  }
  makeDirectories(path) {
    let at = '';
    for (const part of path.split('/').filter(p => p)) {
      at += '/' + part;
      if (!this.exists(at)) this.m.FS.mkdir(at);
    }
  }
  // Every file under `root`, as [relative path, bytes] (true in place of
  // the bytes when `names` is set), and every directory (null), parents first.
  /** @param {string} root @param {boolean} [names] @returns {[string, Uint8Array | true | null][]} */
  listTree(root, names) {
    const out = [];
    const walk = (dir, rel) => {
      for (const name of this.m.FS.readdir(dir).sort()) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name, relative = rel ? rel + '/' + name : name;
        if (this.isDirectory(path)) {
          out.push([relative, null]);
          walk(path, relative);
        } else {
          out.push([relative, names ? true : this.m.FS.readFile(path)]);
        }
      }
    };
    if (this.isDirectory(root)) walk(root, '');
    return out;
  }
  // Empties `root` (made when missing).
  clearTree(root) {
    this.makeDirectories(root);
    const remove = dir => {
      for (const name of this.m.FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        if (this.isDirectory(path)) {
          remove(path);
          this.m.FS.rmdir(path);
        } else {
          this.m.FS.unlink(path);
        }
      }
    };
    remove(root);
  }

  // Writes a FAT hard-disk image of `megabytes` of the directory tree `dir`
  // into `image` with vt3's own formatter; '' or why not.
  /** @param {string} dir @param {string} image @param {number} megabytes @returns {string} */
  imageOfTree(dir, image, megabytes) { return this.m.vt3.imageOfTree(dir, image, megabytes); }
  // Copies the files of the FAT image `image` into `dir`; '' or why not.
  /** @param {string} image @param {string} dir @returns {string} */
  treeOfImage(image, dir) { return this.m.vt3.treeOfImage(image, dir); }
}
