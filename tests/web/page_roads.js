// The page in Debian's chromium, headless, driven by puppeteer-core against
// the page's folder served on a free localhost port: a table of roads from
// a fresh browser profile, each checked on the screen, in drive C and in the
// requests made. Exit 77 (skipped) without chromium or puppeteer-core.
// Usage: node page_roads.js PAGE_DIR NODE_MODULES DEMO_DIR NATIVE_VT3
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');
const {ExitStatus} = require('../../src/web/page/exit_status.js');
const {loadPuppeteer, check, installKeys, until, waitingAt, answer, ended, keyToDosBox, pressKey,
       pressCtrl, walkRoads, workDirectory} = require('./page_harness');

const [pageDir, nodeModules, demoDir, nativeVt3] = process.argv.slice(2);
const puppeteer = loadPuppeteer(nodeModules);
const haveMtools = (() => {
  try {
    execFileSync('mdir', ['--version'], {stdio: 'ignore'});
    return true;
  } catch {
    return false;
  }
})();

const work = workDirectory('vt3-page-');
const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);
const gameFiles = fs.readdirSync(demoDir).sort();

// The launcher hands the demonstration's game to DOSBox in the page; it ends at a key.
async function playDemoGame(page) {
  if (!await until(page, 'the game runs in DOSBox', () =>
                     page.evaluate(() => Boolean(document.getElementById('dosbox-screen')))))
    return false;
  return keyToDosBox(page, 'x');
}

async function driveC(page) {
  return page.evaluate(() => vt3Test.machine.listTree('/c').map(
                         ([p, bytes]) => [p, bytes ? Array.from(bytes) : null]));
}

// The game in drive C: each file with the diskette's bytes, the batch file
// and the launch record.
async function checkGameOnC(page, road) {
  const files = new Map((await driveC(page)).filter(([, b]) => b));
  for (const name of gameFiles) {
    const bytes = files.get('VT3/' + name);
    check(bytes && Buffer.from(bytes).equals(fs.readFileSync(path.join(demoDir, name))),
          road + ': C:\\VT3\\' + name + ' holds the diskette\'s bytes');
  }
  check(files.has('VT3.BAT') && files.has('VT3/VX3.DAT'), road + ': VT3.BAT and VX3.DAT are there');
}

// An installation: the game in drive C, and the summary naming it.
async function checkInstalled(page, road) {
  await checkGameOnC(page, road);
  const summary = await page.$eval('#summary-lines', e => e.textContent);
  check(summary.includes('The game is installed in C:\\VT3'),
        road + ': the summary names the installation: ' + summary);
}

async function install(page, road) {
  if (!await answer(page, installKeys) || !await playDemoGame(page) || !await ended(page)) return;
  await checkInstalled(page, road);
}

// Drops `files` (host paths) on the page as the user's file manager does.
async function drop(page, files) {
  const client = await page.createCDPSession();
  const data = {items: [], files, dragOperationsMask: 1};
  for (const type of ['dragEnter', 'dragOver', 'drop'])
    await client.send('Input.dispatchDragEvent', {type, x: 100, y: 100, data});
  await client.detach();
}

async function download(page, click, name) {
  const file = path.join(downloads, name);
  fs.rmSync(file, {force: true});
  await page.click(click);
  return until(page, name + ' is downloaded', () => fs.existsSync(file) && fs.statSync(file).size > 0 &&
                 !fs.existsSync(file + '.crdownload') && file);
}

// '' when the two PNG files hold the same pixels (decoded by the browser),
// else how they differ.
async function samePicture(page, pngA, pngB) {
  return page.evaluate(async (a, b) => {
    const pixels = async base64 => {
      const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + base64)).blob());
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = c.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      return {w: bitmap.width, h: bitmap.height, data: g.getImageData(0, 0, bitmap.width, bitmap.height).data};
    };
    const [x, y] = [await pixels(a), await pixels(b)];
    if (x.w !== y.w || x.h !== y.h) return 'sizes ' + x.w + 'x' + x.h + ' and ' + y.w + 'x' + y.h;
    let differ = 0;
    for (let i = 0; i < x.data.length; i++) if (x.data[i] !== y.data[i]) differ++;
    return differ === 0 ? '' : differ + ' bytes differ';
  }, fs.readFileSync(pngA).toString('base64'), fs.readFileSync(pngB).toString('base64'));
}

function nativeSnapshots(keys, directory) {
  const c = path.join(work, 'native-c');
  fs.rmSync(c, {recursive: true, force: true});
  fs.mkdirSync(c);
  try {
    execFileSync(nativeVt3, ['--drive', 'A=' + path.join(pageDir, 'VT3DEMO.IMG'), '--drive', 'C=' + c,
                             '--start', 'A:\\', '--headless', '--keys', keys, '--screens', directory],
                 {stdio: 'ignore'});
  } catch {
    // The keys run out (status 3) where the snapshots are wanted.
  }
  return directory;
}

// ---- The roads ----

const roads = [
  ['the demonstration diskette installs from index.html#demo, its screens as the native ones',
   async (page, origin) => {
     await page.goto(origin + '/index.html#demo');
     if (!check(fs.existsSync(nativeVt3), 'the native vt3 is at ' + nativeVt3 + ' (make build)')) return;
     // The native snapshots at the title and at the adapter's question,
     // each taken with the key that answers it.
     const native = nativeSnapshots('xYY', path.join(work, 'native'));
     let answered = 0;
     for (const [at, question, snapshot] of [[0, 'Press any key to continue', '001.png'],
                                             [2, 'Is this correct? (Y/N)', '003.png']]) {
       if (!await answer(page, installKeys.slice(answered, at))) return;
       answered = at;
       if (!await waitingAt(page, question)) return;
       const shot = await download(page, '#screenshot', 'vt3-screen.png');
       const differ = shot && await samePicture(page, shot, path.join(native, snapshot));
       check(differ === '', 'the page at "' + question + '" is the native ' + snapshot + ': ' + differ);
     }
     if (await answer(page, installKeys.slice(2)) && await playDemoGame(page) && await ended(page))
       await checkInstalled(page, 'demo');
   }],
  ['reloading after the installation takes the launcher road', async (page, origin) => {
     await page.goto(origin + '/index.html');
     if (!await waitingAt(page, 'Press any key to continue')) return;
     const start = await page.evaluate(() => vt3Test.gameOnC());
     check(start === 'C:\\VT3', 'the page finds the game in C:\\VT3: ' + start);
     await pressKey(page, 'x');
     if (!await playDemoGame(page) || !await ended(page)) return;
     const run = await page.evaluate(() => vt3Test.lastRun());
     const commands = run.events.filter(e => e.startsWith('command ')).join();
     check(run.start === 'C:\\VT3' && commands === 'command VXRUN',
           'the launcher starts the game straight away: ' + run.start + ' ' + commands);
   }],
  ['drive C downloads as an image mtools reads, which loads back as C', async page => {
     const image = await download(page, '#download-c', 'vt3-drive-c.img');
     if (!image) return;
     if (check(haveMtools, 'mtools is installed')) {
       // The FAT16 partition starts at sector 63.
       const listing = execFileSync('mdir', ['-b', '-i', image + '@@32256', '::VT3']).toString();
       for (const name of gameFiles) check(listing.includes('::/VT3/' + name), 'mdir lists ' + name);
       const copied = execFileSync('mcopy', ['-n', '-i', image + '@@32256', '::VT3/VXRUN.COM', '-']);
       check(copied.equals(fs.readFileSync(path.join(demoDir, 'VXRUN.COM'))),
             'mcopy gives VXRUN.COM back whole');
     }
     page.once('dialog', dialog => dialog.accept());
     await page.click('#empty-c');
     await until(page, 'drive C is emptied', async () => (await driveC(page)).length === 0);
     const input = await page.$('#load-c');
     await input.uploadFile(image);
     if (!await waitingAt(page, 'Press any key to continue')) return;
     await checkGameOnC(page, 'loaded back');
     check((await page.evaluate(() => vt3Test.gameOnC())) === 'C:\\VT3',
           'the launcher road starts from the image');
   }],
  ['a dropped diskette image installs', async (page, origin) => {
     await emptied(page, origin);
     const image = path.join(work, 'DROPPED.IMG');
     fs.copyFileSync(path.join(pageDir, 'VT3DEMO.IMG'), image);
     await drop(page, [image]);
     const status = await until(page, 'the status names the image', async () => {
       const s = await page.$eval('#status', e => e.textContent);
       return s.includes('DROPPED.IMG') && s;
     });
     check(status && status.includes('read-only'), 'a dropped image is read-only: ' + status);
     await install(page, 'dropped image');
   }],
  ['a dropped folder installs', async (page, origin) => {
     await emptied(page, origin);
     const folder = path.join(work, 'Vantorix disk');
     fs.cpSync(demoDir, folder, {recursive: true});
     fs.writeFileSync(path.join(folder, 'a long name.txt'), 'not seen by DOS');
     await drop(page, [folder]);
     await install(page, 'dropped folder');
     const names = (await driveC(page)).map(([p]) => p);
     check(!names.some(n => n.toLowerCase().includes('long')),
           'the long name stays out of DOS\'s sight: ' + names.join());
   }],
  ['a picked image is written into only when asked: the floppy road onto drive A', async (page, origin) => {
     const image = path.join(work, 'FLOPPY.IMG');
     for (const writable of [false, true]) {
       await emptied(page, origin);
       fs.copyFileSync(path.join(pageDir, 'VT3DEMO.IMG'), image);
       if (writable) await page.click('#writable');
       await (await page.$('#pick-image')).uploadFile(image);
       if (!await answer(page, installKeys.slice(0, 3).concat([['On which drive', 'A']]))) return;
       if (!writable) {
         check(await waitingAt(page, 'There is a problem with the disk.'),
               'a read-only image gives the disk problem screen');
         continue;
       }
       if (!await playDemoGame(page) || !await ended(page)) return;
       const written = await download(page, '#download-a', 'FLOPPY.IMG');
       if (written && check(haveMtools, 'mtools is installed'))
         check(execFileSync('mdir', ['-b', '-i', written, '::']).toString().includes('::/VX3.DAT'),
               'the downloaded image holds the launch record the launcher wrote');
       check(fs.readFileSync(image).equals(fs.readFileSync(path.join(pageDir, 'VT3DEMO.IMG'))),
             'the user\'s own file is never written');
     }
   }],
  ['what cannot be a drive is said in words, and drive C stays as it was', async (page, origin) => {
     await emptied(page, origin);
     const text = path.join(work, 'NOTES.TXT');
     fs.writeFileSync(text, 'a letter, not a disk\n');
     await drop(page, [text]);
     const said = await until(page, 'the status says why NOTES.TXT is no drive A', async () => {
       const s = await page.$eval('#status', e => e.className === 'failure' && e.textContent);
       return s && s.includes('Drive A, the image NOTES.TXT, cannot be used: ') && s;
     });
     check(!said || said.includes('too small to be a disk image'), 'the reason is given: ' + said);
     await (await page.$('#load-c')).uploadFile(text);
     const refused = await until(page, 'the status says why NOTES.TXT is no drive C', async () => {
       const s = await page.$eval('#status', e => e.className === 'failure' && e.textContent);
       return s && s.includes('NOTES.TXT cannot be drive C: ') && s;
     });
     check(!refused || refused.includes('too small to be a disk image'),
           'the reason is given: ' + refused);
     check((await driveC(page)).length === 0, 'drive C is left as it was');
   }],
  ['Ctrl keys come from the keyboard and from the page\'s buttons', async (page, origin) => {
     await emptied(page, origin);
     await page.click('#demo');
     if (!await answer(page, installKeys.slice(0, 1))) return;
     if (!await waitingAt(page, '(Y/N)')) return;
     await pressCtrl(page, 'C');
     if (!await waitingAt(page, 'Is this correct? (Y/N)')) return;
     await page.click('button[data-key="<Ctrl+W>"]');
     if (!await waitingAt(page, 'On which drive')) return;
     await page.click('#restart');
     await until(page, 'the restarted run ends the first', async () =>
                   (await page.evaluate(() => vt3Test.lastRun() && vt3Test.lastRun().status)) === ExitStatus.HostQuit);
     const keys = (await page.evaluate(() => vt3Test.lastRun().events))
                      .filter(e => e.startsWith('key ')).join();
     check(keys === 'key 78,key 03,key 17', 'Ctrl+C and the Ctrl+W button reach the PC: ' + keys);
     check(await waitingAt(page, 'Press any key to continue'), 'restart starts the run again');
   }],
  ['blinking cells blink and the cursor has its shape', async page => {
     const result = await page.evaluate(async () => {
       const {Screen, Width} = await import('./screen.js');
       const font = await (await fetch('pcfont.bin')).arrayBuffer();
       const canvas = document.createElement('canvas');
       canvas.width = 720;
       canvas.height = 400;
       // Read back often below; the screen draws into the same context.
       canvas.getContext('2d', {alpha: false, willReadFrequently: true});
       const screen = new Screen(canvas, font);
       const cells = new Uint8Array(4000);
       for (let i = 0; i < 4000; i += 2) cells[i + 1] = 0x07;
       cells[0] = 0x41;  // a blinking white A on blue, at the top left
       cells[1] = 0x9F;
       // The colours of a cell's 9 x 16 pixels, as 0xRRGGBB.
       const cell = (row, column) => {
         const d = canvas.getContext('2d').getImageData(column * 9, row * 16, 9, 16).data;
         const out = [];
         for (let i = 0; i < d.length; i += 4) out.push(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
         return out;
       };
       const colours = pixels => [...new Set(pixels)].sort((a, b) => a - b);
       const cursor = {row: 2, column: 5, startLine: 6, endLine: 7, visible: true};
       screen.draw(cells, cursor, true);
       const on = colours(cell(0, 0)), shown = cell(2, 5);
       screen.draw(cells, cursor, false);
       const off = colours(cell(0, 0)), blinkedAway = cell(2, 5);
       screen.draw(cells, {...cursor, visible: false}, true);
       const hidden = cell(2, 5);
       const lines = [];
       for (let y = 0; y < 16; y++) if (shown[y * 9] === 0xAAAAAA) lines.push(y);
       return {on, off, lines, blinkedAway: colours(blinkedAway), hidden: colours(hidden),
               width: Width};
     });
     check(JSON.stringify(result.on) === JSON.stringify([0x0000AA, 0xFFFFFF]),
           'a blinking cell shows its letter in the visible half: ' + result.on);
     check(JSON.stringify(result.off) === JSON.stringify([0x0000AA]),
           'and only its background in the other half: ' + result.off);
     check(result.lines.join() === '6,7', 'the cursor covers its lines 6 and 7: ' + result.lines);
     check(result.blinkedAway.join() === '0' && result.hidden.join() === '0',
           'the cursor blinks and hides: ' + result.blinkedAway + ' / ' + result.hidden);
   }],
  ['the error beep sounds 500 Hz then 300 Hz, 0.2 s each', async (page, origin) => {
     await emptied(page, origin);
     await page.click('#demo');
     if (!await answer(page, installKeys.slice(0, 3))) return;
     if (!await waitingAt(page, 'On which drive')) return;
     await page.evaluate(() => { window.vt3Tones.length = 0; });
     await pressKey(page, 'Z');
     const tones = await until(page, 'two tones are played', () => page.evaluate(
                                 () => window.vt3Tones.filter(t => t.stop !== undefined).length >= 2 &&
                                       window.vt3Tones));
     if (!tones) return;
     const heard = tones.map(t => t.frequency + ' Hz ' + (t.stop - t.start).toFixed(3) + ' s').join(', ');
     check(heard === '500 Hz 0.200 s, 300 Hz 0.200 s', 'the error beep: ' + heard);
     check(tones[1].start >= tones[0].stop - 0.02, 'the second tone follows the first: ' + heard);
     await page.click('#mute');
     await page.focus('#screen');
     await pressKey(page, 'Z');
     // The beep takes 0.4 s of the run's time, then the question waits again.
     await new Promise(r => setTimeout(r, 100));
     await waitingAt(page, 'On which drive');
     check((await page.evaluate(() => window.vt3Tones.length)) === tones.length,
           'a muted page plays no tone');
   }],
];

// A fresh page with drive C empty.
async function emptied(page, origin) {
  await page.goto(origin + '/index.html');
  await until(page, 'the page is ready', () => page.$eval('body', b => b.dataset.ready === 'yes'));
  if ((await driveC(page)).length) {
    page.once('dialog', dialog => dialog.accept());
    await page.click('#empty-c');
    await until(page, 'drive C is emptied', async () => (await driveC(page)).length === 0);
  }
}

// Every oscillator's pitch, start and stop, as the page asks Web Audio for them.
function recordTones() {
  window.vt3Tones = [];
  const create = AudioContext.prototype.createOscillator;
  AudioContext.prototype.createOscillator = function() {
    const oscillator = create.call(this);
    const tone = {};
    window.vt3Tones.push(tone);
    const set = oscillator.frequency.setValueAtTime.bind(oscillator.frequency);
    oscillator.frequency.setValueAtTime = (value, at) => {
      tone.frequency = value;
      return set(value, at);
    };
    const start = oscillator.start.bind(oscillator), stop = oscillator.stop.bind(oscillator);
    oscillator.start = at => {
      tone.start = at;
      return start(at);
    };
    oscillator.stop = at => {
      tone.stop = at === undefined ? this.currentTime : at;
      return stop(at);
    };
    return oscillator;
  };
}

walkRoads({
  puppeteer, nodeModules, pageDir, work, roads, extraArgs: ['--autoplay-policy=no-user-gesture-required'],
  setUp: async page => {
    const client = await page.createCDPSession();
    await client.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await page.evaluateOnNewDocument(recordTones);
  },
}).catch(e => {
  console.error(e);
  process.exit(1);
});
