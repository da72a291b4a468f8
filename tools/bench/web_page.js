// The page's figures: the size of its own files (raw and gzipped; the
// demonstration diskette apart, as it is the user's data, not the page),
// the time from the page's load to the program's first screen with a warm
// cache (index.html#demo, medians of RUNS loads after a first one), and the
// time from a key, and from a click on the on-screen keys, to the redrawn
// screen (the key's or pointer's event to the end of the drawing it caused,
// at the directory question, typing and rubbing out a letter). A benchmark, not a test: it prints and checks nothing.
// Usage: node tools/bench/web_page.js [WEB_BUILD [RUNS]]   (default ./build-web 9)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {median, webBuildAndRuns, inBrowser, toDirectoryQuestion} = require('./lib');

const {web, runs} = webBuildAndRuns(9);
const pageDir = path.join(web, 'page');

function sizes() {
  let raw = 0, packed = 0;
  for (const name of fs.readdirSync(pageDir).sort()) {
    // DOSBox's folder is counted by web_game.js.
    // and the compressed copies of the files are the wire's (web_wire.js).
    if (fs.statSync(path.join(pageDir, name)).isDirectory() || /\.(br|gz)$/.test(name)) continue;
    const bytes = fs.readFileSync(path.join(pageDir, name));
    const gz = zlib.gzipSync(bytes, {level: 9}).length;
    console.log(name.padEnd(20) + String(bytes.length).padStart(9) + ' bytes, ' +
                String(gz).padStart(8) + ' gzipped' + (name === 'VT3DEMO.IMG' ? '  (data)' : ''));
    if (name !== 'VT3DEMO.IMG') {
      raw += bytes.length;
      packed += gz;
    }
  }
  console.log('the page\'s own files: ' + raw + ' bytes (' + (raw / 1024).toFixed(0) + ' KB), ' +
              packed + ' gzipped');
}

(async () => {
  sizes();
  await inBrowser(web, async ({browser, origin}) => {
    const page = await browser.newPage();
    const firstScreen = async () => {
      await page.goto(origin + '/index.html#demo');
      await page.waitForFunction(() => performance.getEntriesByName('vt3-first-screen').length);
      return page.evaluate(() => performance.getEntriesByName('vt3-first-screen')[0].startTime);
    };
    const cold = await firstScreen();
    const warm = [];
    for (let i = 0; i < runs; i++) {
      await page.goto('about:blank');
      warm.push(await firstScreen());
    }
    console.log('first screen: ' + cold.toFixed(0) + ' ms with a cold cache, median ' +
                median(warm).toFixed(0) + ' ms warm (' + warm.map(t => t.toFixed(0)).join(' ') + ')');

    await toDirectoryQuestion(page);
    await page.evaluate(() => {
      window.benchKeys = [];
      let pressed = 0;
      addEventListener('keydown', e => { pressed = e.timeStamp; }, true);
      addEventListener('pointerdown', e => { pressed = e.timeStamp; }, true);
      window.benchLate = 0;
      // A key whose change missed this drawing is drawn by the next frame.
      vt3Test.drawn = changed => {
        if (changed) window.benchKeys.push(performance.now() - pressed);
        else window.benchLate++;
      };
    });
    const keys = 2 * runs * 5;
    for (let i = 0; i < keys; i++) {
      await page.keyboard.press(i % 2 ? 'Backspace' : 'A');
      await page.waitForFunction(n => window.benchKeys.length + window.benchLate >= n, {}, i + 1);
    }
    const report = async what => {
      const [times, late] = await page.evaluate(() => [window.benchKeys, window.benchLate]);
      console.log(what + ' to redrawn screen: median ' + median(times).toFixed(2) + ' ms, slowest ' +
                  Math.max(...times).toFixed(2) + ' ms over ' + times.length + ' keys; ' + late +
                  ' keys left to the next frame');
      await page.evaluate(() => { window.benchKeys = []; window.benchLate = 0; });
    };
    await report('key');
    // The same keys tapped on the page's own keyboard.
    await page.click('#show-keyboard');
    for (let i = 0; i < keys; i++) {
      await page.click('#keyboard button[data-code="' + (i % 2 ? 'Backspace' : 'KeyA') + '"]');
      await page.waitForFunction(n => window.benchKeys.length + window.benchLate >= n, {}, i + 1);
    }
    await report('on-screen key');
  });
})();
