// The game handed to DOSBox in the page, in Debian's chromium headless
// (puppeteer-core), with SNAP.COM as the game: the screen it finds is the
// native snapshot of the handed command, the file it writes is in drive C
// after its end and after a reload, a key reaches it, a game ended from the
// page's button or by Restart, a game that fails, the DOSBox files made
// unavailable or broken. No request leaves the page's origin.
// Exit 77 (skipped) without chromium or puppeteer-core.
// Usage: node page_game.js PAGE_DIR NODE_MODULES DEMO_DIR NATIVE_VT3 SNAP_COM
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');
const {ExitStatus} = require('../../src/web/page/exit_status.js');
const {loadPuppeteer, check, installKeys, until, waitingAt, answer, ended, putGame, keyToDosBox,
       walkRoads, workDirectory} = require('./page_harness');

const [pageDir, nodeModules, demoDir, nativeVt3, snapCom] = process.argv.slice(2);
const puppeteer = loadPuppeteer(nodeModules);
const work = workDirectory('vt3-game-');
// SNAP.COM's dump goes to Y:\, which the tests make C:\VT3: so the file the
// game writes is one of drive C.
const Dump = 'VT3/SCR000.BIN';

const summary = page => page.$eval('#summary-lines', e => e.textContent);

const inDosBox = page => until(page, 'the game runs in DOSBox\'s screen', () =>
                                 page.evaluate(() => Boolean(document.getElementById('dosbox-screen')) &&
                                               document.getElementById('screen').hidden));

async function driveC(page) {
  return new Map(await page.evaluate(() => vt3Test.machine.listTree('/c').map(
                                       ([p, bytes]) => [p, bytes ? Array.from(bytes) : null])));
}


// The native snapshot taken as vt3 hands over VXRUN from drive C as the page holds it.
function nativeHandedScreen(c) {
  const dir = path.join(work, 'native-c'), screens = path.join(work, 'native-screens');
  fs.rmSync(dir, {recursive: true, force: true});
  fs.rmSync(screens, {recursive: true, force: true});
  for (const [p, bytes] of c) {
    if (bytes) fs.writeFileSync(path.join(dir, p), Buffer.from(bytes));
    else fs.mkdirSync(path.join(dir, p), {recursive: true});
  }
  execFileSync(nativeVt3, ['--drive', 'C=' + dir, '--start', 'C:\\VT3', '--headless', '--keys', 'x',
                           '--dos-runner', 'none', '--screens', screens], {stdio: 'ignore'});
  for (const line of fs.readFileSync(path.join(screens, 'index.txt'), 'utf8').split('\n')) {
    const [number, ...what] = line.split(' ');
    if (what.join(' ') === 'command VXRUN') return fs.readFileSync(path.join(screens, number + '.bin'));
  }
  return null;
}

const roads = [
  ['SNAP.COM as the game finds the launcher\'s screen, its file stays in C after a reload',
   async (page, origin) => {
     await page.goto(origin + '/index.html');
     await until(page, 'the page is ready', () => page.$eval('body', b => b.dataset.ready === 'yes'));
     if ((await driveC(page)).size === 0) {
       await page.goto(origin + '/index.html?install#demo');
       // The installer goes on into the launcher, which runs the
       // demonstration's game: it ends at a key.
       if (!await answer(page, installKeys) || !await inDosBox(page)) return;
       if (!await keyToDosBox(page, 'x') || !await ended(page)) return;
     }
     await putGame(page, fs.readFileSync(snapCom));
     await page.goto(origin + '/index.html');
     if (!await answer(page, [installKeys[0]])) return;
     if (!await ended(page)) return;
     const c = await driveC(page);
     const dump = c.get(Dump);
     if (!check(dump, 'the game\'s file C:\\VT3\\SCR000.BIN is in drive C: ' + [...c.keys()].join())) return;
     const handed = nativeHandedScreen(c);
     check(handed && Buffer.from(dump).equals(handed),
           'the game found the native snapshot of "command VXRUN"');
     check(Buffer.from(dump).subarray(24 * 160 + 46, 24 * 160 + 110).filter((_, i) => i % 2 === 0)
             .toString('latin1') === ' Loading Program -- Please wait ',
           'the game\'s screen holds the loading line');
     const said = await summary(page);
     check(said.includes('C:\\VT3\\VXRUN.COM ran in DOSBox in this page and ended normally.'),
           'the summary says how the game ended: ' + said);
     await page.goto(origin + '/index.html');
     await until(page, 'the page is ready', () => page.$eval('body', b => b.dataset.ready === 'yes'));
     const again = (await driveC(page)).get(Dump);
     check(again && Buffer.from(again).equals(Buffer.from(dump)),
           'the game\'s file is in drive C after a reload');
   }],
  ['a key typed in the page reaches the game in DOSBox', async (page, origin) => {
     // The demonstration's own VXRUN.COM waits for a key, then ends.
     await putGame(page, fs.readFileSync(path.join(demoDir, 'VXRUN.COM')));
     await page.goto(origin + '/index.html');
     if (!await answer(page, [installKeys[0]]) || !await inDosBox(page)) return;
     if (!await keyToDosBox(page, 'x') || !await ended(page)) return;
     check((await summary(page)).includes('ended normally.'), 'the game took the key and ended');
   }],
  ['the page\'s button ends the game, and the launcher goes on', async (page, origin) => {
     await page.goto(origin + '/index.html');
     if (!await answer(page, [installKeys[0]]) || !await inDosBox(page)) return;
     check(await page.$eval('#end-game', b => !b.hidden), 'the page shows its End the game button');
     await page.click('#end-game');
     if (!await ended(page)) return;
     const said = await summary(page);
     check(said.includes('C:\\VT3\\VXRUN.COM ran in DOSBox in this page and was ended from the page.'),
           'the summary says the game was ended from the page: ' + said);
     const record = Buffer.from((await driveC(page)).get('VT3/VX3.DAT') || []).toString('latin1');
     check(/^EGA\r\n 0 \r\n/.test(record), 'the launcher went on: the record says the game is not running: ' +
                                          JSON.stringify(record.slice(0, 12)));
     check(await page.$eval('#screen', s => !s.hidden) &&
           !await page.evaluate(() => document.getElementById('dosbox-screen')),
           'vt3\'s screen is back in its place');
   }],
  ['Restart while the game runs ends DOSBox and starts the launcher again', async (page, origin) => {
     await page.goto(origin + '/index.html');
     if (!await answer(page, [installKeys[0]]) || !await inDosBox(page)) return;
     await page.click('#restart');
     if (!await waitingAt(page, 'Press any key to continue')) return;
     check(!await page.evaluate(() => document.getElementById('dosbox-screen')) &&
           await page.$eval('#screen', s => !s.hidden), 'DOSBox\'s screen is gone, vt3\'s back');
     check((await page.evaluate(() => vt3Test.lastRun())).status === ExitStatus.HostQuit, 'the run was stopped');
   }],
  ['the DOSBox files made unavailable are reported', async (page, origin) => {
     page.blockDosBox = true;
     await page.goto(origin + '/index.html');
     if (!await answer(page, [installKeys[0]]) || !await ended(page)) return;
     page.blockDosBox = false;
     const said = await summary(page);
     check(/C:\\VT3\\VXRUN\.COM was not run: DOSBox's file dosbox\/[0-9a-f]+\/wdosbox\.wasm is missing from the page's folder \(404/
               .test(said),
           'the summary says why the game did not run: ' + said);
     const events = (await page.evaluate(() => vt3Test.lastRun())).events;
     check(events.includes('command VXRUN') && events.at(-1) === 'end',
           'the launcher went on to its end: ' + events.slice(-3).join(', '));
     // A DOSBox that never ran leaves drive C as it was, and the launcher
     // writes its record there.
     const c = await driveC(page);
     check(c.has('VT3/VXRUN.COM') && /^EGA\r\n 0 \r\n/.test(Buffer.from(c.get('VT3/VX3.DAT') || []).toString('latin1')),
           'drive C is as it was: ' + [...c.keys()].join());
   }, {console: [/dosbox\/[0-9a-f]+\/wdosbox\.wasm$/]}],
  ['a DOSBox that fails to start is reported', async (page, origin) => {
     page.brokenDosBox = true;
     await page.goto(origin + '/index.html');
     if (!await answer(page, [installKeys[0]]) || !await ended(page)) return;
     page.brokenDosBox = false;
     const said = await summary(page);
     check(said.includes('C:\\VT3\\VXRUN.COM was not run: DOSBox failed to start: '),
           'the summary says DOSBox did not start: ' + said);
   }],
  ['a game that ends with an error code is said to have failed', async (page, origin) => {
     // KEYS.COM given no file of keys ends with error code 1.
     await putGame(page, fs.readFileSync(path.join(path.dirname(snapCom), 'KEYS.COM')));
     await page.goto(origin + '/index.html');
     if (!await answer(page, [installKeys[0]]) || !await ended(page)) return;
     const said = await summary(page);
     check(said.includes('C:\\VT3\\VXRUN.COM ran in DOSBox in this page and failed: it ended with an ' +
                         'error code (1 or more).'), 'the summary says the game failed: ' + said);
   }],
];

walkRoads({
  puppeteer, nodeModules, pageDir, work, roads,
  // Once the game is installed. The page's own requests, not its service
  // worker's cache, meet the files answered here (page_offline.js has the cache).
  setUp: async page => {
    await page.setBypassServiceWorker(true);
    // The test interface set before the page loads, which keeps it (types.d.ts).
    await page.evaluateOnNewDocument(() => {
      globalThis.vt3Test = {extraSettings: () => vt3Test.machine.isDirectory('/c/VT3') ? 'drive Y=/c/VT3' : ''};
    });
  },
  onRequest: (page, request) => {
    const url = request.url();
    const wasm = /\/dosbox\/[0-9a-f]+\/wdosbox\.wasm$/.test(url);
    if (page.blockDosBox && wasm)
      request.respond({status: 404, contentType: 'text/plain', body: 'not found\n'});
    else if (page.brokenDosBox && wasm)
      request.respond({status: 200, contentType: 'application/wasm', body: 'no WebAssembly\n'});
    else
      return false;
    return true;
  },
}).catch(e => {
  console.error(e);
  process.exit(1);
});
