// The page: the PC's screen on the canvas, the keys, the speaker, drives A
// and C, and a status line that says what is going on and what went wrong.
import {loadMachine} from './machine.js';
import {Screen, textPage} from './screen.js';
import {keyNotation, notationOf, keyOfNotation, isReleaseKey, reachesThePc} from './keys.js';
import {Speaker} from './sound.js';
import {loadDrive, saveDrive} from './store.js';
import {runDos, stopDos, dosRunning, pressDosKey, prepareDosBox} from './dosbox_in_page.js';
import {OnScreenKeyboard} from './onscreen_keyboard.js';
import {fitScreens, wireFullScreen} from './screen_fit.js';

const $ = id => document.getElementById(id);
const canvas = $('screen'), statusLine = $('status'), mirror = $('mirror');
const C = '/c', A = '/a';
const BlinkMs = 250;  // on, then off: about twice a second

let machine = null, screen = null;
const speaker = new Speaker();
// What is in drive A: {kind: 'image'|'folder'|'demo', name, writable}, or null.
let driveA = null;
let run = null;       // {settings, done, status}
let activity = 'idle';
let lastCommand = '';
let lastCopy = -Infinity;
let failure = '';
let drawn = {cells: null, cursor: '', blink: null};
let pendingDraw = false;
let firstScreen = false;
let lastRun = null;  // the run that ended last, for the tests
let gameShown = false;  // the mirror says the game's screen has no text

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
  return 'C: ' + (files === 0 ? 'empty' : files + (files === 1 ? ' file' : ' files')) +
         (game ? ', the game in ' + game : '') + ' (kept in this browser)';
}

function showStatus(what) {
  $('download-a').hidden = !(driveA && driveA.writable);
  statusLine.textContent = describeA() + ' · ' + describeC() + ' · ' + (what || activity);
  statusLine.classList.toggle('failure', Boolean(failure));
  document.body.dataset.run = activity.split(' ')[0];
}

function setActivity(what) {
  if (what === activity) return;
  activity = what;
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
  if (globalThis.vt3PageExtraSettings) lines.push(globalThis.vt3PageExtraSettings);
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
  const current = {settings, start, events: [], dosLines: []};
  run = current;
  setActivity('running');
  showStatus();
  current.done = machine.run(settings).then(status => ended(current, status),
                                             error => ended(current, 1, String(error)));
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
  const lines = summaryLines(status, error || machine.message());
  try {
    await keepC();
  } catch (e) {
    lines.push('Drive C could not be kept in this browser: ' + describeError(e));
  }
  const list = $('summary-lines');
  list.replaceChildren(...lines.map(line => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  }));
  // A run that could not start or failed is said once, in the status line.
  const failed = status === 1 || status === 2;
  $('summary').hidden = lines.length === 0 || failed;
  if (run) return;  // a new run has started meanwhile
  activity = status === 4 ? 'stopped' : 'ended';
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
  if (status === 2) {
    // The module names the setting by the page's own paths: the user's
    // name for drive A says more.
    const drive = /^drive: (.*) \("A=[^"]*"\)$/.exec(message);
    if (drive && driveA) return ['Drive A, ' + driveA.name + ', cannot be used: ' + drive[1] + '.'];
    return ['The run could not start: ' + message];
  }
  if (status === 1) return ['The run failed: ' + message];
  if (status === 4) lines.push('The run was stopped.');
  else if (status !== 0) lines.push('The program ended with exit code ' + status + '.');
  lines.push(...(lastRun ? lastRun.dosLines : []));
  if (driveA && driveA.writable)
    lines.push('Drive A\'s image may have been written into: "Download the image as written" ' +
               'keeps it, as the page does not.');
  const game = gameOnC();
  if (game) {
    lines.push('The game is installed in ' + game + ', kept in this browser. To play again, ' +
               'press "Start again" (or reload the page): the launcher starts the game.');
    lines.push('To keep the game outside this browser, press "Download drive C": it saves the ' +
               'hard disk as the image vt3-drive-c.img.');
    lines.push('On Linux, vt3 plays the game from that image with DOSBox: vt3 --drive ' +
               'C=vt3-drive-c.img:rw --start \'' + game + '\' --dos-runner dosbox');
  }
  return lines;
}

// Drive C's tree into IndexedDB.
async function keepC() {
  await saveDrive('C', machine.listTree(C));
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
    setActivity(dosRunning() ? 'the game runs in DOSBox' : state === 2 ? 'waiting for a key'
                : copying ? 'copying files' : 'running');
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
  if (globalThis.vt3PageDrawn) globalThis.vt3PageDrawn(changed);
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
function sendKey(key) {
  if (pressDosKey(key)) return;
  const notation = notationOf(key);
  if (notation) typeKeys(notation);
  else if (run) say('the key ' + key.code + ' with these modifiers is not one the PC knows', true);
}

// ---- Drive A ----

function describeError(e) {
  return e && e.message ? e.message : String(e);
}

// Each path component as the browser gave it, less what could climb out.
function safeParts(path) {
  return path.split(/[\\/]/).filter(part => part !== '' && part !== '.' && part !== '..');
}

async function useImage(name, bytes, kind) {
  await stopRun();
  machine.clearTree(A);
  machine.writeFile(A + '/image', bytes);
  driveA = {kind, name, writable: kind !== 'demo' && $('writable').checked};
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
    machine.writeFile(A + '/folder/' + parts.join('/'), new Uint8Array(await file.arrayBuffer()));
  }
  driveA = {kind: 'folder', name: 'the folder ' + name, writable: false};
  return startRun('A:\\');
}

async function useDemo() {
  say('loading the demonstration diskette');
  const response = await fetch('VT3DEMO.IMG');
  if (!response.ok) throw new Error('the demonstration diskette did not load (' +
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
    throw new Error('drop one disk image or one folder (' + transfer.files.length +
                    ' items came)');
  const file = transfer.files[0];
  return useImage('the image ' + file.name, new Uint8Array(await file.arrayBuffer()), 'image');
}

// ---- Drive C ----

async function downloadC() {
  const image = '/tmp/vt3-drive-c.img';
  const why = machine.imageOfTree(C, image, 32);
  if (why) throw new Error('drive C could not be made into an image: ' + why);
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
  if (why) throw new Error(file.name + ' cannot be drive C: ' + why);
  await stopRun();
  machine.clearTree(C);
  why = machine.treeOfImage(image, C);
  if (why) throw new Error(file.name + ' cannot be drive C: ' + why);
  await keepC();
  say('drive C is now the files of ' + file.name);
  return startAsReloaded();
}

async function emptyC() {
  if (!confirm('Empty drive C? Everything installed on it is lost.')) return;
  await stopRun();
  machine.clearTree(C);
  await keepC();
  activity = 'idle';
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
  activity = 'idle';
  showStatus('choose a diskette for drive A: the demonstration diskette, an image or a folder');
  return null;
}

// Every control says in words what went wrong.
function guarded(action) {
  return async (...args) => {
    try {
      await action(...args);
    } catch (e) {
      say(describeError(e), true);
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
  $('restart').onclick = guarded(async () => {
    if (run || activity === 'ended' || activity === 'stopped') {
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
  speaker.setMuted($('mute').checked);
  $('mute').onchange = e => speaker.setMuted(e.target.checked);
  // These keys go to the PC that runs, and the focus back to its screen.
  for (const button of document.querySelectorAll('button.key'))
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

async function main() {
  fitScreens($('frame'));
  wire();
  const font = fetch('pcfont.bin').then(r => {
    if (!r.ok) throw new Error('the PC font did not load (' + r.status + ')');
    return r.arrayBuffer();
  });
  [machine] = await Promise.all([loadMachine(), font.then(f => { screen = new Screen(canvas, f); })]);
  draw(true);
  // The game goes to DOSBox in this page; its screen takes the canvas's place.
  machine.setDosRunner(job => runDos(job, {screen: canvas, endButton: $('end-game'),
                                            sound: (samples, rate) => speaker.samples(samples, rate)}),
                       stopDos);
  machine.clearTree(C);
  try {
    for (const [path, bytes] of await loadDrive('C')) {
      if (bytes) machine.writeFile(C + '/' + safeParts(path).join('/'), bytes);
      else machine.makeDirectories(C + '/' + safeParts(path).join('/'));
    }
  } catch (e) {
    say('drive C could not be read from this browser\'s storage: ' + describeError(e), true);
  }
  document.body.dataset.ready = 'yes';
  requestAnimationFrame(tick);
  globalThis.vt3Page = {machine, gameOnC, lastRun: () => lastRun && {
    status: lastRun.status, events: lastRun.events, start: lastRun.start, dosLines: lastRun.dosLines}};
  // A link to #demo from the page itself starts it as well.
  addEventListener('hashchange', guarded(() => location.hash === '#demo' && useDemo()));
  if (location.hash === '#demo') return useDemo();
  return startAsReloaded();
}

guarded(main)();
