// Drive C kept in the browser, in Debian's chromium headless (puppeteer-core):
// saved as it changes and while the game runs, owned by one tab at a time
// with a take-over, every storage failure said in red, a page that cannot
// be used before it is ready, and nothing replaced without asking. Each
// road installs what it needs or finds it left by the one before.
// Exit 77 (skipped) without chromium or puppeteer-core.
// Usage: node page_storage.js PAGE_DIR NODE_MODULES
'use strict';
const fs = require('fs');
const path = require('path');
const {loadPuppeteer, check, installKeys, until, waitingAt, answer, ended, ready, emptied, putGame,
       keyToDosBox, walkRoads, workDirectory} = require('./page_harness');

const [pageDir, nodeModules] = process.argv.slice(2);
const puppeteer = loadPuppeteer(nodeModules);
const work = workDirectory('vt3-storage-');

// A game that writes C:\VT3\PLAYED.TXT ("played"), then waits for a key:
// create (3Ch), write (40h), close (3Eh), key (07h), end (4Ch).
const writingGame = Buffer.from([
  0xB4, 0x3C, 0x31, 0xC9, 0xBA, 0x22, 0x01, 0xCD, 0x21, 0x89, 0xC3, 0xB4, 0x40, 0xB9, 0x06, 0x00,
  0xBA, 0x2D, 0x01, 0xCD, 0x21, 0xB4, 0x3E, 0xCD, 0x21, 0xB4, 0x07, 0xCD, 0x21, 0xB8, 0x00, 0x4C,
  0xCD, 0x21, ...Buffer.from('PLAYED.TXT\0played', 'latin1')]);

const status = page => page.$eval('#status', e => ({text: e.textContent, red: e.classList.contains('failure')}));
const kept = page => page.$eval('body', b => b.dataset.kept || '');
const inDosBox = page => until(page, 'the game runs in DOSBox', () =>
                                 page.evaluate(() => Boolean(document.getElementById('dosbox-screen'))));
const files = page => page.evaluate(() => vt3Test.machine.listTree('/c', true).map(([p]) => p));
const saidInUse = page => until(page, 'the tab says drive C is in use in another tab', async () =>
                                  (await status(page)).text.includes('in use in another tab') &&
                                  await page.$eval('#take-over', b => !b.hidden));

// The tree kept in IndexedDB, read by the test itself: {version, names}.
function keptTree(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('vt3');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction('drives').objectStore('drives').get('C');
      get.onsuccess = () => {
        db.close();
        const record = get.result || {version: 0, tree: []};
        resolve({version: record.version, names: record.tree.map(([p]) => p)});
      };
    };
  }));
}

async function installDemo(page, origin) {
  await emptied(page, origin);
  await page.goto(origin + '/index.html#demo');
  return answer(page, installKeys);
}

const roads = [
  ['with the quota lowered the failure is said in red and C stays as last kept', async (page, origin) => {
     await page.goto(origin + '/index.html');
     await ready(page);
     const before = await keptTree(page);
     const client = await page.createCDPSession();
     // 20 KB beyond what the page holds already.
     const usage = await page.evaluate(async () => (await navigator.storage.estimate()).usage);
     await client.send('Storage.overrideQuotaForOrigin', {origin, quotaSize: usage + 20 * 1024});
     try {
       await page.evaluate(async () => {
         // Random bytes, which no compression makes small.
         const big = new Uint8Array(400000);
         for (let at = 0; at < big.length; at += 65536) crypto.getRandomValues(big.subarray(at, at + 65536));
         vt3Test.machine.writeFile('/c/BIG.DAT', big);
         vt3Test.keeper.changed();
         await vt3Test.keeper.flush();
       });
       const said = await until(page, 'the failure is said in red', async () => {
         const s = await status(page);
         return s.red && s.text.includes('storage for this page is full') && s;
       });
       check(said && said.text.includes('(NOT kept in this browser)') && !said.text.includes('(kept in'),
             'the status never says kept: ' + (said && said.text));
       check(await page.$eval('#try-again', b => !b.hidden), 'Try again is offered');
       const after = await keptTree(page);
       check(after.version === before.version && !after.names.includes('BIG.DAT'),
             'C stays as last kept: version ' + before.version + ' -> ' + after.version);
     } finally {
       await client.send('Storage.overrideQuotaForOrigin', {origin});
       await client.detach();
     }
     // With room again, Try again keeps it.
     await page.click('#try-again');
     await until(page, 'Try again keeps C', async () => await kept(page) === 'kept');
     check((await keptTree(page)).names.includes('BIG.DAT'), 'the kept C now holds BIG.DAT');
   }, {console: [/drive C could not be kept: StoreFailure: quota/]}],
  ['the page left while the game runs right after an installation reopens on the launcher road',
   async (page, origin) => {
     if (!await installDemo(page, origin) || !await inDosBox(page)) return;
     check(await page.evaluate(() => location.hash) === '', '#demo has left the address');
     await until(page, 'the installation is kept', async () => await kept(page) === 'kept');
     await page.reload();
     if (!await waitingAt(page, 'Press any key to continue')) return;
     check(await page.evaluate(() => vt3Test.gameOnC()) === 'C:\\VT3', 'the reload finds the game in C:\\VT3');
     check((await status(page)).text.includes('(kept in this browser)'), 'the status says C is kept');
   }],
  ['a file the game writes while it plays is kept after the tab is closed', async (page, origin) => {
     await putGame(page, writingGame);
     const browser = page.browser();
     const tab = await browser.newPage();
     await tab.goto(origin + '/index.html');
     // The road's page owns C; the new tab takes it over.
     if (!await saidInUse(tab)) return;
     await tab.click('#take-over');
     if (!await waitingAt(tab, 'Press any key to continue')) return;
     await tab.keyboard.press('x');
     if (!await inDosBox(tab)) return;
     // Left (pagehide): what DOSBox wrote is taken back and kept.
     await tab.evaluate(() => dispatchEvent(new Event('pagehide')));
     const played = await until(tab, 'the game\'s file is taken back', async () =>
                                  (await files(tab)).includes('VT3/PLAYED.TXT') && await kept(tab) === 'kept', 5000);
     await tab.close();
     if (!played) return;
     await page.reload();
     await ready(page);
     check((await keptTree(page)).names.includes('VT3/PLAYED.TXT') &&
           (await files(page)).includes('VT3/PLAYED.TXT'), 'C:\\VT3\\PLAYED.TXT is in C after the tab closed');
   }],
  ['a tab open since before the installation takes C over, starts the diskette and restarts: C keeps the game',
   async (page, origin) => {
     const browser = page.browser();
     const older = await browser.newPage();
     // The road's page is closed for this one: the old tab owns C from the start.
     await page.goto('about:blank');
     await older.goto(origin + '/index.html');
     await ready(older);
     // A new tab installs, taking C over from the old one.
     const newer = await browser.newPage();
     await newer.goto(origin + '/index.html');
     if (!await saidInUse(newer)) return;
     check(await newer.$eval('#demo', b => b.disabled), 'the tab that does not own C has its controls disabled');
     await newer.click('#take-over');
     await ready(newer);
     if (!await saidInUse(older)) return;
     newer.once('dialog', dialog => dialog.accept());
     await newer.click('#empty-c');
     await until(newer, 'drive C is emptied', async () => (await files(newer)).length === 0);
     await newer.click('#demo');
     if (!await answer(newer, installKeys) || !await inDosBox(newer) || !await keyToDosBox(newer, 'x') ||
         !await ended(newer))
       return;
     // The old tab takes it back, starts the diskette and restarts.
     await older.bringToFront();
     await older.click('#take-over');
     if (!await waitingAt(older, 'Press any key to continue')) return;
     check(await older.evaluate(() => vt3Test.gameOnC()) === 'C:\\VT3', 'the old tab reads the game from C');
     await older.click('#demo');
     if (!await waitingAt(older, 'Press any key to continue')) return;
     await older.click('#restart');
     if (!await waitingAt(older, 'Press any key to continue')) return;
     await older.evaluate(() => vt3Test.keeper.flush());
     await older.close();
     await newer.close();
     await page.goto(origin + '/index.html');
     await ready(page);
     check(await page.evaluate(() => vt3Test.gameOnC()) === 'C:\\VT3', 'the next tab still finds the game');
   }],
  ['two tabs installing at once: one owns C, the other says so and may take it over afterwards',
   async (page, origin) => {
     const browser = page.browser();
     // The first tab is at the directory question when the second tries to install too.
     await emptied(page, origin);
     await page.click('#demo');
     if (!await answer(page, installKeys.slice(0, 4)) || !await waitingAt(page, 'Which directory')) return;
     const second = await browser.newPage();
     await second.goto(origin + '/index.html#demo');
     if (!await saidInUse(second)) return;
     check(await second.$eval('#demo', b => b.disabled) &&
           !(await second.$eval('#status', e => e.textContent)).includes('kept in this browser'),
           'the second tab cannot install and says nothing is kept');
     await page.bringToFront();
     if (!await answer(page, installKeys.slice(4)) || !await inDosBox(page) ||
         !await keyToDosBox(page, 'x') || !await ended(page))
       return;
     check((await status(page)).text.includes('(kept in this browser)') && await kept(page) === 'kept',
           'the installing tab says C is kept once it is');
     const stored = await keptTree(page);
     check(stored.names.includes('VT3/VXRUN.COM') && stored.names.includes('VT3.BAT'),
           'the kept C holds the installation: ' + stored.names.join());
     // The take-over: the first tab keeps C and stops; the second reads it.
     await second.bringToFront();
     await second.click('#take-over');
     if (!await waitingAt(second, 'Press any key to continue')) return;
     check(await second.evaluate(() => vt3Test.gameOnC()) === 'C:\\VT3', 'the tab taking over reads the installation');
     check(await saidInUse(page), 'the first tab says C is in use in the other');
     await second.close();
     await page.goto(origin + '/index.html');
     await ready(page);
   }],
  ['a save never writes over a newer C written by another tab', async (page, origin) => {
     await page.goto(origin + '/index.html');
     await ready(page);
     // Another writer (a tab without the lock) stores a newer C behind this tab's back.
     await page.evaluate(() => new Promise(resolve => {
       const open = indexedDB.open('vt3');
       open.onsuccess = () => {
         const store = open.result.transaction('drives', 'readwrite').objectStore('drives');
         const get = store.get('C');
         get.onsuccess = () => {
           const record = get.result || {version: 0, tree: []};
           record.tree.push(['NEWER.TXT', new Uint8Array([33])]);
           record.version += 1;
           store.put(record, 'C').onsuccess = () => resolve();
         };
       };
     }));
     await page.evaluate(async () => {
       vt3Test.machine.writeFile('/c/STALE.TXT', new Uint8Array([1]));
       vt3Test.keeper.changed();
       await vt3Test.keeper.flush();
     });
     await until(page, 'the page says C was changed in another tab', async () => {
       const s = await status(page);
       return s.red && s.text.includes('Drive C was changed in another tab') && s;
     });
     const stored = (await keptTree(page)).names;
     check(stored.includes('NEWER.TXT') && !stored.includes('STALE.TXT'), 'the newer C stays: ' + stored.join());
     check((await files(page)).includes('NEWER.TXT'), 'the page read C again');
   }, {console: [/drive C could not be kept: StoreFailure: newer/]}],
  ['a storage open that hangs is said in red with Try again, which then works', async (page, origin) => {
     // A helper tab holds the database's upgrade open: every open waits for it.
     await page.goto('about:blank');
     const holder = await page.browser().newPage();
     await holder.goto(origin + '/page.css');
     await holder.evaluate(() => new Promise(resolve => {
       const gone = indexedDB.deleteDatabase('vt3');
       gone.onsuccess = gone.onerror = () => {
         const open = indexedDB.open('vt3', 1);
         open.onupgradeneeded = () => {
           const store = open.result.createObjectStore('drives');
           // Requests, one after another, keep the upgrade's transaction alive.
           const spin = () => { if (!globalThis.letGo) store.get('C').onsuccess = spin; };
           spin();
           resolve();
         };
         open.onsuccess = () => open.result.close();
       };
     }));
     await page.goto(origin + '/index.html');
     const said = await until(page, 'the hung open is said in red', async () => {
       const s = await status(page);
       return s.red && s.text.includes('did not answer in time') && s;
     }, 15000);
     check(said && await page.$eval('#try-again', b => !b.hidden) && await page.$eval('#demo', b => b.disabled),
           'Try again is offered, the other controls stay disabled');
     await holder.evaluate(() => { globalThis.letGo = true; });
     await holder.close();
     await page.click('#try-again');
     await ready(page);
     check(!(await status(page)).red, 'the page is ready after Try again');
   }],
  ['a first visit from / straight on to /index.html gets ready', async (page, origin) => {
     await page.evaluate(() => new Promise(resolve => {
       const gone = indexedDB.deleteDatabase('vt3');
       gone.onsuccess = gone.onerror = gone.onblocked = () => resolve();
     }));
     await page.goto(origin + '/', {waitUntil: 'load'});
     await page.goto(origin + '/index.html');
     check(await ready(page), 'the page gets ready');
   }],
  ['clicks while the page loads do nothing and say nothing raw', async (page, origin) => {
     page.slowModule = true;
     await page.goto(origin + '/index.html', {waitUntil: 'domcontentloaded'});
     const early = await status(page);
     check(!early.text.includes('C: empty'), 'nothing is said of C before it is read: ' + early.text);
     check(await page.$eval('#demo', b => b.disabled), 'the controls are disabled while the page loads');
     await page.click('#demo').catch(() => {});
     await page.click('#restart').catch(() => {});
     page.slowModule = false;
     await ready(page);
     const s = await status(page);
     check(!/Cannot read|null|undefined|TypeError/.test(s.text) && !s.red, 'no raw exception is shown: ' + s.text);
     check(!await page.$eval('#demo', b => b.disabled), 'the controls work once the page is ready');
   }],
  ['"Load an image as C..." asks before replacing a C with files: declined, then accepted',
   async (page, origin) => {
     await page.goto(origin + '/index.html');
     await ready(page);
     await page.evaluate(async () => {
       vt3Test.machine.writeFile('/c/KEEP.TXT', new Uint8Array([75]));
       vt3Test.keeper.changed();
       await vt3Test.keeper.flush();
     });
     // The demonstration diskette, a FAT image of other files.
     const image = path.join(work, 'DISK.IMG');
     fs.copyFileSync(path.join(pageDir, 'VT3DEMO.IMG'), image);
     for (const accept of [false, true]) {
       let asked = '';
       page.once('dialog', dialog => {
         asked = dialog.message();
         return accept ? dialog.accept() : dialog.dismiss();
       });
       await (await page.$('#load-c')).uploadFile(image);
       await until(page, 'the page asks', () => asked);
       check(asked.includes('Replace drive C with the files of DISK.IMG'), 'the question: ' + asked);
       await new Promise(r => setTimeout(r, 300));
       if (!accept) check((await files(page)).includes('KEEP.TXT'), 'declined: C keeps its files');
       else await until(page, 'accepted: C is the image\'s files', async () =>
                          (await files(page)).includes('VXRUN.COM') && !(await files(page)).includes('KEEP.TXT'));
     }
     const stored = await keptTree(page);
     check(stored.names.includes('VXRUN.COM') && !stored.names.includes('KEEP.TXT'),
           'the kept C is the image\'s files: ' + stored.names.join());
   }],
];

walkRoads({
  puppeteer, nodeModules, pageDir, work,
  // The page's own requests, not its service worker's cache, meet the module
  // held back here (page_offline.js has the cache).
  setUp: page => page.setBypassServiceWorker(true),
  // VT3_ROADS='text|text' walks only the roads whose names hold one of them.
  roads: roads.filter(([name]) => (process.env.VT3_ROADS || '').split('|').some(part => name.includes(part))),
  onRequest: (page, request) => {
    if (!page.slowModule || !/\/vt3\.[0-9a-f]+\.wasm$/.test(request.url())) return false;
    setTimeout(() => request.continue(), 1500);
    return true;
  },
}).catch(e => {
  console.error(e);
  process.exit(1);
});
