// Pictures of the page for the docs, from a fresh profile in Debian's
// chromium, in a 1280 x 900 window: the first visit (doc/page-first-visit.png),
// the demonstration's title (doc/page-title.png), the installation complete
// (doc/page-installed.png), the game in DOSBox (doc/page-game.png), the
// summary after the run (doc/page-ended.png) and the screen in full screen
// (doc/page-full-screen.png); then on a 390 x 844 phone with the on-screen
// keys (doc/page-phone.png). Usage: node tools/web/page_pictures.js [WEB_BUILD]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {servePage, launchChromium} = require('./local_browser');

const here = path.resolve(__dirname, '../..');
const web = path.resolve(process.argv[2] || path.join(here, 'build-web'));
const puppeteer = require(path.join(web, 'src/web/page/npm/node_modules/puppeteer-core'));

(async () => {
  const {server, origin} = await servePage(path.join(web, 'page'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vt3-pictures-'));
  const browser = await launchChromium(puppeteer, profile);
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 900});
    const shows = (text, state) => page.waitForFunction(
        (t, s) => (!s || document.body.dataset.run === s) &&
                  document.getElementById('mirror').textContent.includes(t), {}, text, state);
    const picture = name => page.screenshot({path: path.join(here, 'doc', name)});
    const settle = () => new Promise(r => setTimeout(r, 400));
    await page.goto(origin + '/index.html');
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');
    await picture('page-first-visit.png');
    await page.click('#demo');
    await shows('Press any key to continue', 'waiting-key');
    await picture('page-title.png');
    for (const [question, key] of [['Press any key', 'x'], ['(Y/N)', 'Y'], ['Is this correct', 'Y'],
                                   ['On which drive', 'C'], ['Which directory name', 'Enter']]) {
      await shows(question, 'waiting-key');
      await page.keyboard.press(key);
    }
    await shows('Installation complete');
    await picture('page-installed.png');
    await page.waitForSelector('#dosbox-screen');
    await settle();
    await picture('page-game.png');
    // The game takes a key once it reads one.
    while (await page.$('#dosbox-screen')) {
      await page.keyboard.press('x');
      await settle();
    }
    await page.waitForFunction(() => document.body.dataset.run === 'ended');
    await picture('page-ended.png');
    await page.click('#restart');
    await shows('Press any key to continue', 'waiting-key');
    await page.click('#full-screen');
    await page.waitForFunction(() => document.fullscreenElement);
    await settle();
    await picture('page-full-screen.png');
    await page.keyboard.press('x');
    await page.waitForSelector('#dosbox-screen');
    await page.evaluate(() => document.exitFullscreen());

    await page.setViewport({width: 390, height: 844, hasTouch: true, isMobile: true});
    await page.goto(origin + '/index.html');
    await shows('Press any key to continue', 'waiting-key');
    await page.evaluate(() => document.getElementById('pc').scrollIntoView());
    await settle();
    await picture('page-phone.png');
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, {recursive: true, force: true});
  }
})();
