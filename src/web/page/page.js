// @ts-check
// The page: the PC's screen on the canvas, the keys, the speaker, drives A
// and C, and a status line that says what is going on and what went wrong.
import {loadMachine, asBytes} from './machine.js';
import {Screen, textPage} from './screen.js';
import {keyNotation, notationOf, keyOfNotation, isReleaseKey, reachesThePc} from './keys.js';
import {Speaker} from './sound.js';
import {persistence} from './store.js';
import {Keeper} from './keeper.js';
import {claim, takeOver} from './owner.js';
import {runDos, stopDos, dosRunning, pressDosKey, prepareDosBox, dosFiles} from './dosbox_in_page.js';
import {OnScreenKeyboard} from './onscreen_keyboard.js';
import {fitScreens, wireFullScreen} from './screen_fit.js';
import {ExitStatus} from './exit_status.js';
/** @typedef {import('./types').DriveA} DriveA */
/** @typedef {import('./types').Run} Run */
/** @typedef {import('./types').RunState} RunState */
/** @typedef {import('./types').TestInterface} TestInterface */

const $ = id => document.getElementById(id);
/** @type {(id: string) => HTMLInputElement} */
const input = id => /** @type {HTMLInputElement} */ ($(id));
const canvas = /** @type {HTMLCanvasElement} */ ($('screen')), statusLine = $('status'), mirror = $('mirror');
const C = '/c', A = '/a';
const BlinkMs = 250;  // on, then off: about twice a second
const TakeBackMs = 3000;  // what the game in DOSBox wrote is taken back this often

// A failure said in the page's own words; anything else is said as the
// page's fault, its detail in the console.
class Said extends Error {}

/** @type {import('./machine.js').Machine} */
let machine = null;
/** @type {Screen} */
let screen = null;
const speaker = new Speaker();
/** @type {DriveA | null} */
let driveA = null;
/** @type {Run | null} */
let run = null;
// What the status line says of the page's run state.
/** @type {Record<RunState, string>} */
const RunWords = {idle: 'idle', running: 'running', 'waiting-key': 'waiting for a key',
                  copying: 'copying files', game: 'the game runs in DOSBox', ended: 'ended',
                  stopped: 'stopped'};
/** @type {RunState} */
let runState = 'idle';
let lastCommand = '';
let lastCopy = -Infinity;
let failure = '';
let drawn = {cells: null, cursor: '', blink: null};
let pendingDraw = false;
let firstScreen = false;
/** @type {Run | null} */
let lastRun = null;  // the run that ended last, for the tests
let gameShown = false;  // the mirror says the game's screen has no text
let owned = false;   // this tab owns drive C (owner.js)
let loaded = false;  // the module, the font and C are in
let askedPersistence = false;
const keeper = new Keeper({tree: () => machine.listTree(C), said: keptStateChanged});
// The tests' and the benchmarks' view of the page (types.d.ts): inert
// unless they set a hook, which they may do before the page loads.
/** @type {TestInterface} */
const testInterface = globalThis.vt3Test || {};
globalThis.vt3Test = testInterface;
enterState('idle');

function say(text, failed) {
  failure = failed ? text : '';
  showStatus(text);
}

function describeA() {
  if (!driveA) return 'A: empty';
  return 'A: ' + driveA.name + (driveA.writable ? ' (written into)' : ' (read-only)');
}

function describeC() {
  const files = machine ? machine.listTree(C, true).filter(([, file]) => file).length : 0;
  const game = machine && gameOnC();
  if (!loaded) return 'C: not read yet';
  if (!owned) return 'C: in use in another tab';
  const kept = {kept: ' (kept in this browser)', saving: ' (being kept in this browser)',
                failed: ' (NOT kept in this browser)'}[keeper.state()];
  return 'C: ' + (files === 0 ? 'empty' : files + (files === 1 ? ' file' : ' files')) +
         (game ? ', the game in ' + game : '') + kept;
}

// What the user is told of a storage failure (store.js's kinds).
function storageWords(failure) {
  const notKept = 'Drive C could not be kept in this browser: ';
  const stays = ' Drive C stays as it was last kept.';
  switch (failure.kind) {
    case 'quota':
      return notKept + 'the browser\'s storage for this page is full.' + stays +
             ' Free some space, or download drive C as a disk image.';
    case 'cleared':
      return notKept + 'the browser\'s storage for this page was cleared or closed.' + stays;
    case 'blocked':
      return 'The browser\'s storage for this page is held by another tab of it that is ' +
             'closing or being updated: close that tab, then try again.';
    case 'slow':
      return 'The browser\'s storage for this page did not answer in time.';
    case 'newer':
      return 'Drive C was changed in another tab of this page: this tab\'s changes are not ' +
             'kept, and drive C is read again.';
    default:
      return notKept + 'the browser refuses to store it (storage may be turned off for this ' +
             'site, or the window is private).' + stays;
  }
}

function showStatus(what) {
  $('download-a').hidden = !(driveA && driveA.writable);
  if (keeper.failure && !failure) what = storageWords(keeper.failure);
  statusLine.textContent = describeA() + ' · ' + describeC() + ' · ' + (what || RunWords[runState]);
  statusLine.classList.toggle('failure', Boolean(failure || keeper.failure));
  $('try-again').hidden = !keeper.failure || keeper.failure.kind === 'newer';
  document.body.dataset.kept = owned ? keeper.state() : 'not-owned';
}

function keptStateChanged() {
  if (keeper.failure && keeper.failure.kind === 'newer') {
    readAgain().catch(e => say(failureWords(e), true));
    return;
  }
  showStatus();
}

// Another tab wrote a newer C: this one's run stops and C is read again.
async function readAgain() {
  const words = storageWords(keeper.failure);
  await stopRun();
  await readC();
  say(words, true);
}

// The body's data-run follows the run state at once, the status line's
// words whenever it shows no failure.
/** @param {RunState} state */
function enterState(state) {
  runState = state;
  document.body.dataset.run = state;
}

/** @param {RunState} state */
function setRunState(state) {
  if (state === runState) return;
  enterState(state);
  if (!failure) showStatus();
}

// The directory of C that holds the installed game ("C:\VT3"), if any: the
// root or a directory below it holding the game's program.
function gameOnC() {
  const holds = dir => machine.isDirectory(dir) &&
      machine.listTree(dir, true).some(([path, file]) => file && path.toUpperCase() === 'VXRUN.COM');
  if (holds(C)) return 'C:\\';
  for (const [path, file] of machine.listTree(C, true))
    if (!file && !path.includes('/') && holds(C + '/' + path)) return 'C:\\' + path.toUpperCase();
  return null;
}

// ---- Runs ----

function settingsFor(start) {
  const lines = ['drive C=' + C, 'start ' + start];
  if (driveA) {
    const path = driveA.kind === 'folder' ? A + '/folder' : A + '/image';
    lines.push('drive A=' + path + (driveA.writable && driveA.kind !== 'folder' ? ':rw' : ''));
    lines.push('floppy A=ready');
  }
  // The browser tests add a drive of their own for the game's files.
  const extra = testInterface.extraSettings ? testInterface.extraSettings() : '';
  if (extra) lines.push(extra);
  return lines.join('\n') + '\n';
}

async function stopRun() {
  if (!run) return;
  machine.stop();
  await run.done;
}

async function startRun(start) {
  await stopRun();
  failure = '';
  $('summary').hidden = true;
  speaker.silence();
  lastCommand = '';
  const settings = settingsFor(start);
  /** @type {Run} */
  const current = {settings, start, events: [], dosLines: []};
  run = current;
  setRunState('running');
  showStatus();
  current.done = machine.run(settings).then(
      status => ended(current, status), error => ended(current, ExitStatus.HostFailed, String(error)));
  canvas.focus();
  return current.done;
}

async function ended(current, status, error) {
  handleEvents();
  current.status = status;
  lastRun = current;
  if (run === current) run = null;
  // The screen keeps the run's last picture, steady, unless the program
  // cleared it on its way out.
  const cells = machine.screen();
  if (!blank(cells)) show(cells);
  if (error) console.error('the run failed:', error);
  await keeper.flush();
  const lines = summaryLines(status, error ? 'the module stopped working' : machine.message());
  if (keeper.failure) lines.push(storageWords(keeper.failure));
  else if (gameOnC() && current.start === 'A:\\' && !askedPersistence) {
    // The first installation: the browser is asked not to clear C on its own.
    askedPersistence = true;
    if (await persistence().catch(() => 'unknown') !== 'granted')
      lines.push('This browser may clear drive C when it runs short of space: it has not ' +
                 'granted this page persistent storage. Download drive C to keep a copy.');
  }
  const list = $('summary-lines');
  list.replaceChildren(...lines.map(line => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  }));
  // A run that could not start or failed is said once, in the status line.
  const failed = status === ExitStatus.HostFailed || status === ExitStatus.BadSetting;
  $('summary').hidden = lines.length === 0 || failed;
  if (run) return;  // a new run has started meanwhile
  enterState(status === ExitStatus.HostQuit ? 'stopped' : 'ended');
  if (failed) say(lines[0], true);
  else showStatus();
}

// `cells` drawn steady, without the cursor, and kept as the screen's picture.
function show(cells) {
  screen.draw(cells, null, true);
  mirror.textContent = screen.text(cells);
  drawn = {cells, cursor: '', blink: null};
}

// What the screen says before any run, for someone new to all this.
const Welcome = ['No diskette is in drive A yet.', '',
                 'Press "Install the demonstration" beside or above this screen',
                 'to install the demonstration game from its diskette,',
                 'or pick your own game disk: a disk image or a folder.', '',
                 'Then answer the installer\'s questions with the keys.'];

function blank(cells) {
  for (let i = 0; i < cells.length; i += 2) if (cells[i] !== 0 && cells[i] !== 32) return false;
  return true;
}

function summaryLines(status, message) {
  const lines = [];
  if (status === ExitStatus.BadSetting) {
    // The module names the setting by the page's own paths: the user's
    // name for drive A says more.
    const drive = /^drive: (.*) \("A=[^"]*"\)$/.exec(message);
    if (drive && driveA) return ['Drive A, ' + driveA.name + ', cannot be used: ' + drive[1] + '.'];
    return ['The run could not start: ' + message];
  }
  if (status === ExitStatus.HostFailed) return ['The run failed: ' + message];
  if (status === ExitStatus.HostQuit) lines.push('The run was stopped.');
  else if (status !== ExitStatus.Ok) lines.push('The program ended with exit code ' + status + '.');
  lines.push(...(lastRun ? lastRun.dosLines : []));
  if (driveA && driveA.writable)
    lines.push('Drive A\'s image may have been written into: "Download the image as written" ' +
               'keeps it, as the page does not.');
  const game = gameOnC();
  if (game) {
    lines.push('The game is installed in ' + game + (keeper.state() === 'kept'
                   ? ', kept in this browser. To play again, press "Start again" (or reload ' +
                     'the page): the launcher starts the game.'
                   : ', but it is NOT kept in this browser: reloading the page loses it.'));
    lines.push('To keep the game outside this browser, press "Download drive C": it saves the ' +
               'hard disk as the image vt3-drive-c.img.');
    lines.push('On Linux, vt3 plays the game from that image with DOSBox: vt3 --drive ' +
               'C=vt3-drive-c.img:rw --start \'' + game + '\' --dos-runner dosbox');
  }
  return lines;
}

// Drive C as kept in the browser, into the module's folder; this tab's saves
// then start from it.
async function readC() {
  const tree = await keeper.load();
  machine.clearTree(C);
  for (const [path, bytes] of tree) {
    if (bytes) machine.writeFile(C + '/' + safeParts(path).join('/'), bytes);
    else machine.makeDirectories(C + '/' + safeParts(path).join('/'));
  }
  keeper.enabled = true;
}

// Saves C now, with what the game in DOSBox has written so far.
async function keepNow() {
  if (!owned) return;
  if (dosRunning()) await takeBackFromDosBox();
  await keeper.flush();
}

async function takeBackFromDosBox() {
  const got = await dosFiles();
  if (got && owned && machine.takeBack(got.kept, got.files) > 0) keeper.changed();
}

// ---- The screen, the events, the status ----

function handleEvents() {
  for (const event of machine.events()) {
    if (run) run.events.push(event);
    const [kind, ...rest] = event.split(' ');
    if (kind === 'tone-start') speaker.toneStarted(Number(rest[0]));
    else if (kind === 'tone') speaker.toneEnded(Number(rest[0]), Number(rest[1]));
    else if (kind === 'bell') speaker.bell();
    else if (kind === 'dos-run' && run) run.dosLines.push(event.slice('dos-run '.length));
    else if (kind === 'changed' && rest[0] === 'C') keeper.changed();
    else if (kind === 'command') {
      lastCommand = event.slice('command '.length);
      if (lastCommand.toUpperCase().startsWith('COPY ')) {
        lastCopy = performance.now();
        prepareDosBox();
      }
    }
  }
}

function draw(force) {
  const cells = machine.screen(), cursor = machine.cursor();
  const blink = Math.floor(performance.now() / BlinkMs) % 2 === 0;
  const cursorKey = JSON.stringify(cursor);
  const same = drawn.cells && drawn.cursor === cursorKey &&
               drawn.cells.every((b, i) => b === cells[i]);
  const blinks = cursor.visible || cells.some((b, i) => (i & 1) && (b & 0x80));
  if (!force && same && (!blinks || drawn.blink === blink)) return false;
  screen.draw(cells, cursor, blink);
  if (!same && !gameShown) {
    mirror.textContent = screen.text(cells);
    // For the benchmark: when the program's first screen showed.
    if (!firstScreen && mirror.textContent.trim()) {
      firstScreen = true;
      performance.mark('vt3-first-screen');
    }
  }
  drawn = {cells, cursor: cursorKey, blink};
  return !same;
}

function tick() {
  handleEvents();
  if (dosRunning() !== gameShown) {
    gameShown = dosRunning();
    mirror.textContent = gameShown ? 'The game runs in DOSBox: its screen has no text copy while ' +
                                     'it runs.'
                                   : drawn.cells ? screen.text(drawn.cells) : '';
  }
  if (run) {
    draw(false);
    const state = machine.state();
    // A COPY's line comes as it starts; a pause may follow the last one.
    const copying = performance.now() - lastCopy < 500;
    setRunState(dosRunning() ? 'game' : state === 2 ? 'waiting-key' : copying ? 'copying'
                : 'running');
  }
  requestAnimationFrame(tick);
}

// Once the run has taken a key it runs on in the promise jobs that follow,
// to its next wait for a key (or a sleep, which these jobs do not wait for):
// the screen is drawn as the key left it before the browser's next frame.
async function drawAfterKey() {
  for (let jobs = 0; jobs < 64 && run && machine.state() === 1; jobs++) await null;
  pendingDraw = false;
  handleEvents();
  const changed = draw(false);
  if (testInterface.drawn) testInterface.drawn(changed);
}

function typeKeys(notation) {
  if (!run) return false;
  if (!machine.keys(notation)) {
    say('the key ' + notation + ' is not one the PC knows', true);
    return false;
  }
  if (failure) say('');
  if (!pendingDraw) {
    pendingDraw = true;
    drawAfterKey();
  }
  return true;
}

// A key or click of the user's starts the sound, as browsers allow only then.
for (const gesture of ['keydown', 'pointerdown'])
  addEventListener(gesture, () => speaker.wake(), true);

// The documented key leaves the screen, ahead of vt3's and DOSBox's handlers.
addEventListener('keydown', event => {
  if (!isReleaseKey(event) || !reachesThePc(event)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  $('full-screen').focus();
}, true);

// Keys go to the PC from its screen (Tab too), or from nowhere in
// particular (but Tab); on the page's controls their own keys work them.
addEventListener('keydown', event => {
  if (!reachesThePc(event)) return;
  const notation = keyNotation(event);
  if (!notation || !run) return;
  event.preventDefault();
  typeKeys(notation);
});

// The screen that takes keys now: DOSBox's while the game runs, else vt3's.
function activeScreen() {
  return document.getElementById('dosbox-screen') || canvas;
}

// A key of the on-screen keyboard or of the page's key buttons, to
// whichever PC runs.
/** @param {import('./types').PcKey} key */
function sendKey(key) {
  if (pressDosKey(key)) return;
  const notation = notationOf(key);
  if (notation) typeKeys(notation);
  else if (run) say('the key ' + key.code + ' with these modifiers is not one the PC knows', true);
}

// ---- Drive A ----

function failureWords(e) {
  if (e instanceof Said) return e.message;
  console.error(e);
  return 'Something went wrong in the page (the details are in the browser\'s console).';
}

// Each path component as the browser gave it, less what could climb out.
function safeParts(path) {
  return path.split(/[\\/]/).filter(part => part !== '' && part !== '.' && part !== '..');
}

async function useImage(name, bytes, kind) {
  await stopRun();
  machine.clearTree(A);
  machine.writeFile(A + '/image', bytes);
  driveA = {kind, name, writable: kind !== 'demo' && input('writable').checked};
  return startRun('A:\\');
}

// `files`: [relative path below the folder, File].
async function useFolder(name, files) {
  await stopRun();
  machine.clearTree(A);
  machine.makeDirectories(A + '/folder');
  for (const [path, file] of files) {
    const parts = safeParts(path);
    if (parts.length === 0) continue;
    machine.writeFile(A + '/folder/' + parts.map(asBytes).join('/'),
                      new Uint8Array(await file.arrayBuffer()));
  }
  driveA = {kind: 'folder', name: 'the folder ' + name, writable: false};
  clearDemo();
  return startRun('A:\\');
}

// Once used, #demo leaves the address, so that a reload takes the launcher road.
function clearDemo() {
  if (location.hash === '#demo') history.replaceState(null, '', location.pathname + location.search);
}

// The diskette of index.html#demo is asked for at once, beside the module.
let demoAnswer = location.hash === '#demo' ? fetch('VT3DEMO.IMG') : null;
demoAnswer?.catch(() => {});  // said by useDemo, which awaits it

async function useDemo() {
  clearDemo();
  say('loading the demonstration diskette');
  const answer = demoAnswer || fetch('VT3DEMO.IMG');
  demoAnswer = null;
  const response = await answer;
  if (!response.ok) throw new Said('the demonstration diskette did not load (' +
                                    response.status + ' ' + response.statusText + ')');
  return useImage('the demonstration diskette', new Uint8Array(await response.arrayBuffer()),
                  'demo');
}

// A dropped folder, through the entries the browser gives for a drop.
async function entryFiles(entry, prefix, out) {
  if (entry.isFile) {
    out.push([prefix + entry.name, await new Promise((ok, fail) => entry.file(ok, fail))]);
    return;
  }
  const reader = entry.createReader();
  for (;;) {
    const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
    if (batch.length === 0) break;
    for (const child of batch) await entryFiles(child, prefix + entry.name + '/', out);
  }
}

async function dropped(transfer) {
  const items = [...(transfer.items || [])];
  const entry = items.length === 1 && items[0].webkitGetAsEntry ? items[0].webkitGetAsEntry()
                                                                 : null;
  if (entry && entry.isDirectory) {
    const files = [];
    await entryFiles(entry, '', files);
    return useFolder(entry.name, files.map(([path, file]) =>
                                           [path.slice(entry.name.length + 1), file]));
  }
  if (transfer.files.length !== 1)
    throw new Said('drop one disk image or one folder (' + transfer.files.length +
                    ' items came)');
  const file = transfer.files[0];
  return useImage('the image ' + file.name, new Uint8Array(await file.arrayBuffer()), 'image');
}

// ---- Drive C ----

async function downloadC() {
  const image = '/tmp/vt3-drive-c.img';
  const why = machine.imageOfTree(C, image, 32);
  if (why) throw new Said('drive C could not be made into an image: ' + why);
  const bytes = machine.readFile(image);
  save(new Blob([bytes], {type: 'application/octet-stream'}), 'vt3-drive-c.img');
  say('drive C downloaded as vt3-drive-c.img (' + bytes.length + ' bytes)');
}

async function loadC(file) {
  const image = '/tmp/vt3-load-c.img';
  machine.writeFile(image, new Uint8Array(await file.arrayBuffer()));
  // Tried on a folder of its own first, so a bad image leaves C as it was.
  machine.clearTree('/tmp/c-check');
  let why = machine.treeOfImage(image, '/tmp/c-check');
  if (why) throw new Said(file.name + ' cannot be drive C: ' + why);
  if (machine.listTree(C, true).some(([, isFile]) => isFile) &&
      !confirm('Replace drive C with the files of ' + file.name + '? Everything on it now is lost.'))
    return null;
  await stopRun();
  machine.clearTree(C);
  why = machine.treeOfImage(image, C);
  if (why) throw new Said(file.name + ' cannot be drive C: ' + why);
  keeper.changed();
  await keeper.flush();
  say('drive C is now the files of ' + file.name);
  return startAsReloaded();
}

async function emptyC() {
  if (!confirm('Empty drive C? Everything installed on it is lost.')) return;
  await stopRun();
  machine.clearTree(C);
  keeper.changed();
  await keeper.flush();
  enterState('idle');
  say('drive C is empty');
}

function save(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The screen as the snapshots show it: steady, without the cursor; after a
// run, the picture it kept.
function screenshot() {
  const cells = run || !drawn.cells ? machine.screen() : drawn.cells;
  screen.draw(cells, null, true);
  canvas.toBlob(blob => {
    save(blob, 'vt3-screen.png');
    if (run) draw(true);
  }, 'image/png');
}

// ---- Start-up ----

// A page opened again after an installation takes the launcher road, as a
// second run of vt3 does.
function startAsReloaded() {
  const game = gameOnC();
  if (game) prepareDosBox();
  if (game) return startRun(game);
  if (driveA) return startRun('A:\\');
  show(textPage(Welcome));
  enterState('idle');
  showStatus('choose a diskette for drive A: the demonstration diskette, an image or a folder');
  return null;
}

// Every control says in words what went wrong.
function guarded(action) {
  return async (...args) => {
    try {
      await action(...args);
    } catch (e) {
      say(failureWords(e), true);
    }
  };
}

function wire() {
  $('demo').onclick = guarded(useDemo);
  // The file pickers are buttons, so the keyboard and screen readers find them.
  for (const [button, input] of [['choose-image', 'pick-image'], ['choose-folder', 'pick-folder'],
                                 ['choose-c', 'load-c']])
    $(button).onclick = () => $(input).click();
  $('pick-image').onchange = guarded(async e => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) await useImage('the image ' + file.name, new Uint8Array(await file.arrayBuffer()),
                             'image');
  });
  $('pick-folder').onchange = guarded(async e => {
    const files = [...e.target.files];
    e.target.value = '';
    if (files.length === 0) return say('the folder holds no files', true);
    const name = safeParts(files[0].webkitRelativePath)[0] || 'folder';
    await useFolder(name, files.map(f => [safeParts(f.webkitRelativePath).slice(1).join('/'), f]));
  });
  $('download-c').onclick = guarded(downloadC);
  // A written image lives in the page only: this is how it leaves.
  $('download-a').onclick = guarded(() => {
    const name = driveA.name.replace(/^the image /, '');
    save(new Blob([machine.readFile(A + '/image')]), name);
    say('drive A\'s image downloaded as ' + name);
  });
  $('load-c').onchange = guarded(async e => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) await loadC(file);
  });
  $('empty-c').onclick = guarded(emptyC);
  $('take-over').onclick = guarded(useHere);
  $('try-again').onclick = guarded(tryAgain);
  $('restart').onclick = guarded(async () => {
    if (run || runState === 'ended' || runState === 'stopped') {
      const start = run ? run.start : null;
      await stopRun();
      if (start) return startRun(start);
    }
    return startAsReloaded();
  });
  $('screenshot').onclick = guarded(screenshot);
  $('copy-text').onclick = guarded(async () => {
    await navigator.clipboard.writeText(mirror.textContent);
    say('the screen\'s text is on the clipboard');
  });
  // The browser may keep the box ticked over a reload.
  speaker.setMuted(input('mute').checked);
  $('mute').onchange = () => speaker.setMuted(input('mute').checked);
  // These keys go to the PC that runs, and the focus back to its screen.
  for (const button of /** @type {NodeListOf<HTMLButtonElement>} */ (
           document.querySelectorAll('button.key')))
    button.onclick = () => {
      sendKey(keyOfNotation(button.dataset.key));
      activeScreen().focus();
    };
  const keyboard = new OnScreenKeyboard($('keyboard'), sendKey);
  const showKeyboard = shown => {
    keyboard.show(shown);
    $('show-keyboard').setAttribute('aria-pressed', String(shown));
  };
  showKeyboard(matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0);
  $('show-keyboard').onclick = () => showKeyboard(!keyboard.shown);
  // A finger on the screen wants keys to type with.
  canvas.addEventListener('pointerdown', e => e.pointerType === 'touch' && showKeyboard(true));
  wireFullScreen($('frame'), $('full-screen'), $('leave-full-screen'), activeScreen);
  addEventListener('dragover', e => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  addEventListener('drop', guarded(async e => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    await dropped(e.dataTransfer);
  }));
}

// The controls work only once the module, the font and C are in, and while
// this tab owns C.
function setControls(on) {
  for (const control of /** @type {NodeListOf<HTMLButtonElement | HTMLInputElement>} */ (
           document.querySelectorAll('.start button, .controls button, .controls input')))
    control.disabled = !on;
}

const ownership = {
  // Another tab asks for C: it is kept, the run stopped, and the lock let go.
  wanted: async () => {
    await stopRun();
    await keepNow();
    givenUp();
  },
  // Taken by force: what is not kept yet is refused by the version anyway.
  lost: () => {
    givenUp();
    stopRun();
  },
  gained: () => {
    owned = true;
    $('take-over').hidden = true;
    guarded(startWithC)();
  },
};

function givenUp() {
  owned = false;
  keeper.enabled = false;
  setControls(false);
  delete document.body.dataset.ready;
  $('take-over').hidden = false;
  enterState('idle');
  say('Drive C is in use in another tab of this page: it runs the PC there. Use it here ' +
      'instead, and that tab keeps drive C and stops.');
}

// C read from the browser's storage; a failure leaves the page waiting for "Try again".
async function startWithC() {
  try {
    await readC();
  } catch (e) {
    if (!e.kind) throw e;
    keeper.failure = e;
    showStatus();
    return null;
  }
  loaded = true;
  setControls(true);
  $('take-over').hidden = true;
  document.body.dataset.ready = 'yes';
  say('');
  if (location.hash === '#demo') return useDemo();
  return startAsReloaded();
}

function useHere() {
  $('take-over').hidden = true;
  say('asking the other tab for drive C');
  takeOver();
}

async function tryAgain() {
  if (!loaded) {
    keeper.failure = null;
    say('reading drive C again');
    return startWithC();
  }
  keeper.failure = null;
  keeper.changed();
  return keeper.flush();
}

async function main() {
  setControls(false);
  fitScreens($('frame'));
  wire();
  const font = fetch('pcfont.bin').then(r => {
    if (!r.ok) throw new Said('the PC font did not load (' + r.status + ')');
    return r.arrayBuffer();
  });
  const module = loadMachine().catch(e => {
    console.error(e);
    throw new Said('the page\'s program (vt3.js, vt3.wasm) did not load');
  });
  [machine] = await Promise.all([module, font.then(f => { screen = new Screen(canvas, f); })]);
  draw(true);
  // The game goes to DOSBox in this page; its screen takes the canvas's place.
  machine.setDosRunner(job => runDos(job, {screen: canvas, endButton: $('end-game'),
                                            sound: (samples, rate) => speaker.samples(samples, rate)}),
                       stopDos);
  machine.clearTree(C);
  requestAnimationFrame(tick);
  Object.assign(testInterface, {machine, gameOnC, keeper, lastRun: () => lastRun && {
    status: lastRun.status, events: lastRun.events, start: lastRun.start, dosLines: lastRun.dosLines}});
  // A link to #demo from the page itself starts it as well.
  addEventListener('hashchange', guarded(() => location.hash === '#demo' && loaded && owned && useDemo()));
  // What the game in DOSBox wrote comes back when the page is hidden or left,
  // and every few seconds while it runs.
  addEventListener('visibilitychange', () => document.hidden && keepNow());
  addEventListener('pagehide', () => keepNow());
  setInterval(() => dosRunning() && owned && takeBackFromDosBox(), TakeBackMs);
  claim(ownership);
  // A tab of this page that has just gone (a reload) lets go of C a moment later.
  setTimeout(() => owned || givenUp(), 500);
}

guarded(main)();
