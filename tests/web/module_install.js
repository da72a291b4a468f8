// The web module driven through the calls a page makes: a whole
// installation from the demonstration diskette onto a folder of the
// module's file system, key by key as a user types (the run waiting for each
// key through Asyncify, the pause after the copying slept in real time) and
// again headless with the keys typed ahead; the floppy road into the image
// itself; the deepest road of nested interpreters; then a stopped run and
// bad settings; and the page's exit statuses held against the C++ enum.
// Usage: node module_install.js vt3.js VT3DEMO.IMG DIR, DIR holding
// the files the image was made of.
'use strict';
const fs = require('fs');
const path = require('path');
const {ExitStatus} = require('../../src/web/page/exit_status.js');

const [moduleFile, imageFile, diskDirectory] = process.argv.slice(2);
let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    console.error('FAILED: ' + what);
  }
}

// The 80 x 25 characters of the text page, a line each, trailing blanks cut.
function screenText(vt3) {
  const cells = vt3.vt3.screen();
  const lines = [];
  for (let row = 0; row < 25; row++) {
    let line = '';
    for (let col = 0; col < 80; col++) {
      const ch = cells[(row * 80 + col) * 2];
      line += ch >= 32 && ch < 127 ? String.fromCharCode(ch) : ch === 0 ? ' ' : '\u00b7';
    }
    lines.push(line.trimEnd());
  }
  return lines.join('\n');
}

const turn = () => new Promise(resolve => setImmediate(resolve));

// Starts a run; `ended` is set once its promise has settled.
function start(vt3, settings) {
  const run = {ended: false, status: undefined};
  run.done = vt3.vt3.run(settings).then(status => {
    run.ended = true;
    run.status = status;
    return status;
  });
  return run;
}

async function untilWaiting(vt3, run) {
  while (!run.ended && vt3.vt3.state() !== 2) await turn();
  return !run.ended;
}

const gameFiles = ['VXSND.EXE', 'VXRUN.COM', 'VXGFX.EGA', 'VXSPR.GPH', 'VXMAP.DAT', 'VXFX.SND',
                   'VX3.DOC', 'VX3.SCR'];

// What an installation leaves on drive C: the game's files as the diskette
// holds them, the launch record of a game that ended, the start-up batch file.
function checkDriveC(vt3, c, road) {
  const fromDisk = (name) => fs.readFileSync(diskDirectory + '/' + name);
  for (const name of gameFiles) {
    const installed = vt3.FS.analyzePath(c + '/VT3/' + name).exists ?
        vt3.FS.readFile(c + '/VT3/' + name) : null;
    check(installed !== null, road + ': C:\\VT3\\' + name + ' is installed');
    if (installed) check(Buffer.from(installed).equals(Buffer.from(fromDisk(name))),
                         road + ': C:\\VT3\\' + name + ' holds the diskette\'s bytes');
  }
  const record = Buffer.from(vt3.FS.readFile(c + '/VT3/VX3.DAT'));
  check(record.length === 128 && record.toString('latin1').startsWith('EGA\r\n 0 \r\n\x1a'),
        road + ': the launch record says EGA and the game not running');
  const batch = Buffer.from(vt3.FS.readFile(c + '/VT3.BAT')).toString('latin1');
  check(batch === 'ECHO OFF\r\nCD\\VT3\r\nVT3\r\nCD\\'.padEnd(128, '\x1a'),
        road + ': C:\\VT3.BAT starts the game: ' + JSON.stringify(batch));
}

// Each question of the installation, the text that shows it and the key
// that answers it.
const questions = [
  ['Press any key to continue', 'x'],
  ['Do you wish to proceed with the installation? (Y/N)', 'Y'],
  ['Is this correct? (Y/N)', 'Y'],
  // A letter out of range first: the error beep, then the question again.
  ['On which drive should I install the software? (A-F)', 'Q'],
  ['On which drive should I install the software? (A-F)', 'C'],
  ['Which directory name do you choose? [VT3]', '<Enter>'],
];

// Answers each question when the run waits for it; false when it ended first.
async function answer(vt3, run, questions) {
  for (const [question, key] of questions) {
    if (!(await untilWaiting(vt3, run))) {
      check(false, 'the run waits at "' + question + '" (it ended with ' + run.status + ')');
      return false;
    }
    const text = screenText(vt3);
    check(text.includes(question), 'the screen shows "' + question + '":\n' + text);
    if (question.startsWith('Which directory'))
      check(vt3.vt3.cursor().visible && vt3.vt3.cursor().row === text.split('\n').findIndex(
                l => l.includes(question)), 'the cursor shows on the directory question');
    check(vt3.vt3.keys(key), 'the key ' + key + ' is understood');
  }
  return true;
}

async function keyByKey(vt3) {
  vt3.FS.mkdir('/c');
  const run = start(vt3, 'drive A=/disk/VT3DEMO.IMG\ndrive C=/c\nstart A:\\\n');
  if (!(await answer(vt3, run, questions))) return;
  check(await run.done === ExitStatus.Ok, 'the run ends with status 0');
  const list = vt3.vt3.events();
  const commands = list.filter(e => e.startsWith('command ')).map(e => e.slice(8));
  check(JSON.stringify(commands) === JSON.stringify(
            ['C:', 'CD\\', 'COPY A:*.EXE', 'COPY A:*.COM', 'COPY A:*.EGA', 'COPY A:*.GPH',
             'COPY A:*.DAT', 'COPY A:*.SND', 'COPY A:*.DOC', 'COPY A:*.SCR', 'C:', 'VXRUN']),
        'the commands handed over: ' + JSON.stringify(commands));
  check(list.filter(e => e.startsWith('key ')).join() ===
            'key 78,key 59,key 59,key 51,key 43,key 0D',
        'the keys taken: ' + list.filter(e => e.startsWith('key ')).join());
  const tones = list.filter(e => e.startsWith('tone'));
  check(tones.join() === 'tone-start 500,tone 500 200,tone-start 300,tone 300 200',
        'the error beep, each tone with its pitch and length: ' + tones.join());
  check(list[list.length - 1] === 'end', 'the last event is the end');
  check(screenText(vt3).trim() === '', 'the launcher leaves a cleared screen');
  checkDriveC(vt3, '/c', 'key by key');
}

async function headless(vt3) {
  vt3.FS.mkdir('/c2');
  const run = start(vt3, 'drive A=/disk/VT3DEMO.IMG\ndrive C=/c2\nstart A:\\\nheadless\n' +
                             'keys xYYC<Enter>x\n');
  check(await run.done === ExitStatus.Ok, 'the headless run ends with status 0');
  checkDriveC(vt3, '/c2', 'headless');
  const short = start(vt3, 'drive A=/disk/VT3DEMO.IMG\ndrive C=/c2\nstart A:\\\nheadless\nkeys x\n');
  check(await short.done === ExitStatus.KeysRanOut, 'a headless run whose keys run out ends with status 3');
}

// The floppy road onto a diskette image written into (":rw"): the launch
// record goes into the image, and the next run from it takes the
// launcher's road.
async function ontoTheImage(vt3) {
  vt3.FS.writeFile('/disk/COPY.IMG', fs.readFileSync(imageFile));
  const install = start(vt3, 'drive A=/disk/COPY.IMG:rw\nstart A:\\\nheadless\nkeys xYYA\n');
  check(await install.done === ExitStatus.Ok, 'the floppy road onto the image ends with status 0');
  // The launcher writes its record: the image is given :rw again.
  const again = start(vt3, 'drive A=/disk/COPY.IMG:rw\nstart A:\\\nheadless\nkeys x\n');
  check(await again.done === ExitStatus.Ok, 'the next run from the image ends with status 0');
  const commands = vt3.vt3.events().filter(e => e.startsWith('command '));
  check(commands.join() === 'command VXRUN',
        'the next run from the image starts the game at once: ' + commands.join());
  check(Buffer.from(fs.readFileSync(imageFile)).equals(Buffer.from(vt3.FS.readFile(
            '/disk/VT3DEMO.IMG'))),
        'the image given read-only is unchanged');
}

// The deepest road: the game's batch file starts the interpreter again and
// again until memory runs out, each level waiting in a pause; the wait at the
// bottom puts the whole stack of interpreters aside.
async function deepestRoad(vt3) {
  vt3.FS.mkdir('/deep');
  vt3.FS.mkdir('/deep/VT3');
  vt3.FS.writeFile('/deep/VT3/VX3.DAT', 'EGA\r\n 0 \r\n'.padEnd(128, '\x1a'));
  vt3.FS.writeFile('/deep/VT3/VX3.SCR', fs.readFileSync(diskDirectory + '/VX3.SCR'));
  vt3.FS.writeFile('/deep/VT3/VXRUN.BAT', '@COMMAND /C VXRUN\r\n@PAUSE\r\n');
  // At the PC's usual 640 KB the nesting fits node's own stack as it is
  // (a page has no bigger one); at 1024 KB it needs more.
  const run = start(vt3, 'drive C=/deep\nstart C:\\VT3\nmemory 640\npace instant\n');
  // The pause's key, then Ctrl+C and Y for the break check after it, which
  // end every batch level.
  if (!(await answer(vt3, run, [['Press any key to continue', 'x'],
                                ['Insufficient memory\nPress any key to continue . . .',
                                 ' <Ctrl+C>Y']])))
    return;
  check(await run.done === ExitStatus.Ok, 'the deepest road ends with status 0');
  check(Buffer.from(vt3.FS.readFile('/deep/VT3/VX3.DAT')).toString('latin1') ===
            'EGA\r\n 0 \r\n'.padEnd(128, '\x1a'),
        'the launcher wrote its record back after the game');
}

async function stopAndRefuse(vt3) {
  const run = start(vt3, 'drive A=/disk/VT3DEMO.IMG\ndrive C=/c\nstart A:\\\n');
  check(await untilWaiting(vt3, run), 'a new run waits at the title');
  check(vt3._vt3_run(0) === ExitStatus.HostFailed && vt3.vt3.message() === 'a run is in progress',
        'a second run is refused while one runs');
  check(!vt3.vt3.keys('<Nope>'), 'a key the notation does not know is refused');
  vt3.vt3.stop();
  check(await run.done === ExitStatus.HostQuit, 'a stopped run ends with status 4');
  // Cut short, the image would only give the program's "Fatal Network" error.
  vt3.FS.writeFile('/disk/cut.img', vt3.FS.readFile('/disk/VT3DEMO.IMG').subarray(0, 20000));
  for (const [settings, says] of [['drive A=/nowhere\n', 'drive: no such directory or disk image file'],
                                  ['drive A=/disk/cut.img\n', 'drive: the image is cut short'],
                                  ['drive C=/c\nstart D:\\\n', 'start: drive D is not given'],
                                  ['drive C=/c\nkeys <Nope>\n', 'keys: key not understood'],
                                  ['drive C=/c\ncolour blue\n', 'unknown setting']]) {
    const status = await start(vt3, settings).done;
    const message = vt3.vt3.message();
    check(status === ExitStatus.BadSetting && message.startsWith(says),
          JSON.stringify(settings) + ' is refused: ' + status + ' ' + message);
  }
}

// The page's statuses are those of the C++ enum, name for name.
function statusesAsInTheHeader() {
  const header = fs.readFileSync(path.join(__dirname, '../../src/frontend/ExitStatus.h'), 'latin1');
  const named = [...header.matchAll(/^ +(\w+) = (\d+),/gm)].map(([, name, number]) => [name, +number]);
  check(named.length > 0 && JSON.stringify(Object.entries(ExitStatus)) === JSON.stringify(named),
        'exit_status.js holds the statuses of ExitStatus.h: ' + JSON.stringify(named));
}

// A run that waits for ever leaves node nothing to do, and node ends as if
// all went well: that counts as a failure.
let finished = false;
process.on('exit', () => {
  if (!finished) {
    console.error('FAILED: the test ended before its last check (a run never ended)');
    process.exitCode = 1;
  }
});

(async () => {
  statusesAsInTheHeader();
  const vt3 = await require(path.resolve(moduleFile))();
  vt3.FS.mkdir('/disk');
  vt3.FS.writeFile('/disk/VT3DEMO.IMG', fs.readFileSync(imageFile));
  await keyByKey(vt3);
  await headless(vt3);
  await ontoTheImage(vt3);
  await deepestRoad(vt3);
  await stopAndRefuse(vt3);
  finished = true;
  console.log(failures ? failures + ' checks failed' : 'all checks passed');
  process.exit(failures ? 1 : 0);
})();
