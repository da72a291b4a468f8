// What keeping drive C costs the page: a save of the demonstration's
// installed C (its tree taken from the module and written in one IndexedDB
// transaction, until it has committed), its bytes and the part of it spent
// on the page's own thread (the tree taken); then, at the directory question,
// the time from a key to the redrawn screen without saves and with a save
// started by each key, alternating. A benchmark, not a test: it prints and
// checks nothing.
// Usage: node tools/bench/web_storage.js [WEB_BUILD [RUNS]]   (default ./build-web 15)
'use strict';
const fs = require('fs');
const path = require('path');

const {median, webBuildAndRuns, inBrowser, toDirectoryQuestion} = require('./lib');

const {web, runs} = webBuildAndRuns(15);
const demoDir = path.join(web, 'src/web/demo');

const ms = list => 'median ' + median(list).toFixed(2) + ' ms (' + Math.min(...list).toFixed(2) + '–' +
                   Math.max(...list).toFixed(2) + ')';

(async () => {
  await inBrowser(web, async ({browser, origin}) => {
    const page = await browser.newPage();
    await page.goto(origin + '/index.html');
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');
    // Drive C as the demonstration's installation leaves it.
    const files = fs.readdirSync(demoDir).map(name => ['VT3/' + name, [...fs.readFileSync(path.join(demoDir, name))]]);
    files.push(['VT3.BAT', [...Buffer.from('ECHO OFF\r\nCD\\VT3\r\nVT3\r\nCD\\'.padEnd(128, '\x1a'), 'latin1')]]);
    files.push(['VT3/VX3.DAT', [...Buffer.from('EGA\r\n 0 \r\n'.padEnd(128, '\x1a'), 'latin1')]]);
    const saves = await page.evaluate(async (files, runs) => {
      for (const [name, bytes] of files) vt3Test.machine.writeFile('/c/' + name, new Uint8Array(bytes));
      const out = [];
      for (let i = 0; i < runs + 1; i++) {
        const before = performance.now();
        vt3Test.machine.listTree('/c');
        const taken = performance.now() - before;
        vt3Test.keeper.changed();
        await vt3Test.keeper.flush();
        if (i > 0) out.push({...vt3Test.keeper.lastSave, taken});
      }
      return out;
    }, files, runs);
    console.log('a save of drive C (' + saves[0].bytes + ' bytes in ' + files.length + ' files): ' +
                ms(saves.map(s => s.ms)) + ' to its commit, of which the tree taken ' +
                ms(saves.map(s => s.taken)) + ', ' + runs + ' saves');

    // Emptied again, so that the installer asks for the directory.
    await page.evaluate(async () => {
      vt3Test.machine.clearTree('/c');
      vt3Test.keeper.changed();
      await vt3Test.keeper.flush();
    });
    await page.click('#demo');
    await toDirectoryQuestion(page);
    await page.evaluate(() => {
      window.benchKeys = {quiet: [], saving: []};
      window.benchLate = 0;
      let pressed = 0, kind = 'quiet';
      addEventListener('keydown', e => {
        pressed = e.timeStamp;
        kind = window.benchSaving ? 'saving' : 'quiet';
        // The save starts with the key: its tree is taken before the key is handled.
        if (window.benchSaving) {
          vt3Test.keeper.changed();
          vt3Test.keeper.save();
        }
      }, true);
      vt3Test.drawn = changed => {
        if (changed) window.benchKeys[kind].push(performance.now() - pressed);
        else window.benchLate++;
      };
    });
    const keys = 2 * runs * 4;
    for (let i = 0; i < keys; i++) {
      await page.evaluate(saving => { window.benchSaving = saving; }, Math.floor(i / 2) % 2 === 1);
      const drawn = i + 1;
      await page.keyboard.press(i % 2 ? 'Backspace' : 'A');
      await page.waitForFunction(n => window.benchKeys.quiet.length + window.benchKeys.saving.length +
                                      window.benchLate >= n, {}, drawn);
      await page.evaluate(() => vt3Test.keeper.flush());
    }
    const [times, late] = await page.evaluate(() => [window.benchKeys, window.benchLate]);
    console.log('key to redrawn screen without saves: ' + ms(times.quiet) + ' over ' + times.quiet.length +
                ' keys');
    console.log('key to redrawn screen, each key starting a save: ' + ms(times.saving) + ' over ' +
                times.saving.length + ' keys; ' + late + ' keys left to the next frame');
  });
})();
