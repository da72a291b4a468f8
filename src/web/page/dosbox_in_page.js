// @ts-check
// DOSBox in the page: the npm package `emulators` (its DOSBox worker files,
// served from the page's own folder dosbox/HASH/, which index.html names),
// run on a hand-off's files and autoexec lines, its screen on a canvas in
// the place of vt3's, the keys sent to it, ended by the program's end or by
// the page.
//
//   runDos(job, {screen, endButton, sound}) -> Promise of the outcome
//     (DosJob, DosScreen and DosOutcome of types.d.ts)
//   stopDos(): ends the DOSBox that runs.
//   pressDosKey(key): a key pressed and let go, false when no DOSBox runs.

import {reachesThePc} from './keys.js';
/** @typedef {import('./types').DosJob} DosJob */
/** @typedef {import('./types').DosOutcome} DosOutcome */
/** @typedef {import('./types').DosFile} DosFile */
/** @typedef {import('./types').DosScreen} DosScreen */
/** @typedef {import('./types').PcKey} PcKey */

const Folder = document.documentElement.dataset.dosbox || 'dosbox/';
// What the page's folder must hold for the game to run.
export const DosBoxFiles = ['emulators.js', 'wdosbox.js', 'wdosbox.wasm', 'SCREEN.COM'];
const StartMs = 15000;  // a DOSBox that has not started by then never will
const PollMs = 100;

// DOSBox's keys are GLFW's key codes.
const KeyCodes = (() => {
  const codes = {
    Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
    BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96, Escape: 256, Enter: 257,
    Tab: 258, Backspace: 259, Insert: 260, Delete: 261, ArrowRight: 262, ArrowLeft: 263,
    ArrowDown: 264, ArrowUp: 265, PageUp: 266, PageDown: 267, Home: 268, End: 269, CapsLock: 280,
    ScrollLock: 281, NumLock: 282, PrintScreen: 283, Pause: 284, NumpadDecimal: 330,
    NumpadDivide: 331, NumpadMultiply: 332, NumpadSubtract: 333, NumpadAdd: 334,
    NumpadEnter: 335, ShiftLeft: 340, ControlLeft: 341, AltLeft: 342, ShiftRight: 344,
    ControlRight: 345, AltRight: 346,
  };
  for (let i = 0; i < 26; i++) codes['Key' + String.fromCharCode(65 + i)] = 65 + i;
  for (let i = 0; i < 10; i++) {
    codes['Digit' + i] = 48 + i;
    codes['Numpad' + i] = 320 + i;
  }
  for (let i = 1; i <= 12; i++) codes['F' + i] = 289 + i;
  return codes;
})();

let loading = null;
let current = null;  // the run under way: {stop()}

function folderUrl(name) {
  return new URL(Folder + name, document.baseURI).href;
}

// emulators.js, once, as a page script; its worker files come from the same folder.
function loadEmulators() {
  if (!loading) {
    loading = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = folderUrl('emulators.js');
      script.onload = () => globalThis.emulators
                                ? resolve(globalThis.emulators)
                                : reject(new Error(Folder + 'emulators.js defines no DOSBox'));
      script.onerror = () => reject(new Error(Folder + 'emulators.js did not load'));
      document.head.append(script);
    });
    loading.catch(() => { loading = null; });
  }
  return loading.then(emulators => {
    emulators.pathPrefix = folderUrl('');
    return emulators;
  });
}

// Each of DOSBox's files fetched once a page (a failure is tried again
// next time): {status, statusText, ok}, and the bytes of SCREEN.COM, which
// the page hands over itself; the others are read whole, so that DOSBox's
// own loading finds them in the browser's cache.
const fetched = new Map();
function fetchOnce(name) {
  if (!fetched.has(name)) {
    const answer = fetch(folderUrl(name)).then(async response => {
      const bytes = response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
      return {ok: response.ok, status: response.status, statusText: response.statusText,
              bytes: name === 'SCREEN.COM' ? bytes : null};
    });
    answer.then(got => got.ok || fetched.delete(name), () => fetched.delete(name));
    fetched.set(name, answer);
  }
  return fetched.get(name);
}

// Why the DOSBox files cannot be had from the page's folder, or ''.
async function missingFiles() {
  for (const name of DosBoxFiles) {
    let response;
    try {
      response = await fetchOnce(name);
    } catch (e) {
      return 'DOSBox\'s file ' + Folder + name + ' could not be fetched (' + e.message + ')';
    }
    if (!response.ok)
      return 'DOSBox\'s file ' + Folder + name + ' is missing from the page\'s folder (' +
             response.status + ' ' + response.statusText + ')';
  }
  return '';
}

// Loads what the game needs ahead of time, so that it starts at once; a
// failure is said when the game is started.
export function prepareDosBox() {
  loadEmulators().then(() => Promise.all(DosBoxFiles.map(fetchOnce))).catch(() => {});
}

export function stopDos() {
  if (current) current.stop();
}

export function dosRunning() {
  return Boolean(current);
}

/** @param {PcKey} key */
export function pressDosKey(key) {
  if (!current) return false;
  const codes = [key.ctrl && KeyCodes.ControlLeft, key.alt && KeyCodes.AltLeft,
                 key.shift && KeyCodes.ShiftLeft, KeyCodes[key.code]].filter(Boolean);
  if (KeyCodes[key.code] === undefined) return false;
  current.ci.simulateKeyPress(...codes);
  return true;
}

// What the running game has written so far: {kept, files} as a run's end
// gives them, or null when none runs or DOSBox does not answer in time.
export async function dosFiles() {
  if (!current) return null;
  const {ci, job} = current;
  let timer;
  const late = new Promise(resolve => { timer = setTimeout(() => resolve(null), 2000); });
  try {
    const files = await Promise.race([keptFiles(ci, job.kept), late]);
    return files && current && current.ci === ci ? {kept: job.kept, files} : null;
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

// DOSBox's own defaults (cycles=auto, as the Linux DOSBox's).
function configuration(commands) {
  return ['[sdl]', 'autolock=false', '[autoexec]', ...commands, ''].join('\n');
}

function pathsOf(node, prefix, out) {
  for (const child of node.nodes || []) {
    const path = prefix ? prefix + '/' + child.name : child.name;
    out.set(path, child.nodes ? null : child.size);
    if (child.nodes) pathsOf(child, path, out);
  }
  return out;
}

/** @param {DosJob} job @param {DosScreen} where @returns {Promise<DosOutcome>} */
export async function runDos(job, {screen, endButton, sound}) {
  const missing = await missingFiles();
  if (missing) return {how: 'not-started', cause: missing};
  let emulators;
  try {
    emulators = await loadEmulators();
  } catch (e) {
    return {how: 'not-started', cause: e.message};
  }
  const screenHelper = await fetchOnce('SCREEN.COM');
  const own = job.status.slice(0, job.status.lastIndexOf('/'));
  // A copy: DOSBox's worker takes the bytes it is handed, and the next run needs them again.
  const files = [configuration(job.commands), ...job.files,
                 {path: own + '/SCREEN.COM', contents: screenHelper.bytes.slice()}];
  let ci;
  try {
    let timer;
    ci = await Promise.race([
      emulators.dosboxWorker(files),
      new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('it did not start within ' + StartMs / 1000 +
                                                  ' s')), StartMs);
      })]);
    clearTimeout(timer);
  } catch (e) {
    return {how: 'not-started', cause: 'DOSBox failed to start: ' + (e && e.message || e)};
  }
  return watch(ci, job, screen, endButton, sound);
}

/**
 * @param {any} ci  the package's command interface
 * @param {DosJob} job @param {HTMLCanvasElement} vt3Screen @param {HTMLElement | null} endButton
 * @param {DosScreen['sound']} sound @returns {Promise<DosOutcome>}
 */
function watch(ci, job, vt3Screen, endButton, sound) {
  return new Promise(resolve => {
    const canvas = document.createElement('canvas');
    canvas.id = 'dosbox-screen';
    canvas.className = 'pc-screen';
    canvas.tabIndex = 0;
    canvas.width = 640;
    canvas.height = 400;
    canvas.setAttribute('aria-label', 'DOSBox\'s screen: the game runs here, and has no text ' +
                        'copy. Ctrl+] moves the focus back to the page.');
    canvas.style.width = vt3Screen.style.width || vt3Screen.width + 'px';
    canvas.style.height = vt3Screen.style.height || vt3Screen.height + 'px';
    const context = canvas.getContext('2d');
    let image = null, frames = 0, finished = false, checking = false, stopped = false;

    ci.events().onFrameSize((width, height) => {
      canvas.width = width;
      canvas.height = height;
      image = null;
    });
    ci.events().onFrame((rgb, rgba) => {
      const width = ci.width(), height = ci.height();
      if (!width || !height) return;
      if (!image || image.width !== width || image.height !== height) {
        canvas.width = width;
        canvas.height = height;
        image = context.createImageData(width, height);
      }
      if (rgba) {
        image.data.set(rgba.subarray(0, image.data.length));
      } else if (rgb) {
        for (let i = 0, j = 0; j < image.data.length; i += 3, j += 4) {
          image.data[j] = rgb[i];
          image.data[j + 1] = rgb[i + 1];
          image.data[j + 2] = rgb[i + 2];
          image.data[j + 3] = 255;
        }
      }
      context.putImageData(image, 0, 0);
      if (frames++ === 0) performance.mark('vt3-dos-first-frame');
    });

    if (sound) ci.events().onSoundPush(samples => sound(samples, ci.soundFrequency()));

    // The keys are DOSBox's while it runs, ahead of the page's own handler.
    // A key held down is let go in DOSBox wherever the focus has gone meanwhile
    // (Ctrl of Ctrl+], say), so that none stays down there.
    const held = new Set();
    const key = pressed => event => {
      const code = KeyCodes[event.code];
      if (!reachesThePc(event) && !(!pressed && held.has(code))) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (code === undefined) return;
      if (pressed) held.add(code);
      else held.delete(code);
      ci.sendKeyEvent(code, pressed);
    };
    const down = key(true), up = key(false);
    addEventListener('keydown', down, true);
    addEventListener('keyup', up, true);

    const hadFocus = document.activeElement === vt3Screen || document.activeElement === document.body;
    vt3Screen.hidden = true;
    vt3Screen.style.display = 'none';  // the page's style shows it whatever its hidden says
    vt3Screen.after(canvas);
    if (hadFocus) canvas.focus();
    if (endButton) {
      endButton.hidden = false;
      endButton.onclick = () => stop();
    }

    const finish = async (how, code, cause) => {
      if (finished) return;
      finished = true;
      clearInterval(poll);
      let kept = null;
      try {
        kept = await keptFiles(ci, job.kept);
      } catch (e) {
        how = 'broke';
        cause = 'what the game wrote could not be read back from DOSBox (' + e.message + ')';
      }
      // A DOSBox that has exited answers nothing more: it is ended only now.
      await Promise.race([ci.exit().catch(() => {}), new Promise(r => setTimeout(r, 2000))]);
      removeEventListener('keydown', down, true);
      removeEventListener('keyup', up, true);
      const focused = document.activeElement === canvas || document.activeElement === document.body;
      canvas.remove();
      vt3Screen.hidden = false;
      vt3Screen.style.display = '';
      if (focused) vt3Screen.focus();
      if (endButton) endButton.hidden = true;
      current = null;
      resolve({how, code, cause, files: kept});
    };

    // The hand-off's batch file writes its status once the program has
    // ended; a missing file is never read (the package's read of one never
    // settles), so the tree is listed first.
    const check = async () => {
      if (checking || finished) return;
      checking = true;
      try {
        const paths = pathsOf(await ci.fsTree(), '', new Map());
        if (paths.has(job.status)) {
          performance.mark('vt3-dos-game-ended');
          const text = new TextDecoder().decode(await ci.fsReadFile(job.status)).trim();
          if (text === 'ok') await finish('ended', 0, '');
          else if (text === 'error') await finish('ended', 1, '');
        }
      } finally {
        checking = false;
      }
    };
    const poll = setInterval(check, PollMs);
    // The batch file's lines echo on DOSBox's output as they run.
    ci.events().onStdout(() => { check(); });
    ci.events().onExit(() => {
      if (!finished) finish('broke', 0, 'DOSBox ended before the program did');
    });
    const stop = () => {
      if (stopped) return;
      stopped = true;
      finish('stopped', 0, '');
    };
    current = {stop, ci, job};
  });
}

/** @param {any} ci @param {string[]} kept @returns {Promise<DosFile[]>} */
async function keptFiles(ci, kept) {
  const out = [];
  const paths = pathsOf(await ci.fsTree(), '', new Map());
  for (const [path, size] of paths) {
    if (!kept.some(dir => path.startsWith(dir + '/'))) continue;
    out.push({path, contents: size === null ? null : await ci.fsReadFile(path)});
  }
  return out;
}
