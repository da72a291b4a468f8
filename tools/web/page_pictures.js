// Pictures of the page for the docs: at the title (doc/page-title.png), as
// the installation completes (doc/page-installed.png) and after the run
// with its summary (doc/page-ended.png), from a fresh profile in Debian's
// chromium. Usage: node tools/web/page_pictures.js [WEB_BUILD]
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
    await page.setViewport({width: 1000, height: 640});
    const shows = (text, state) => page.waitForFunction(
        (t, s) => (!s || document.body.dataset.run === s) &&
                  document.getElementById('mirror').textContent.includes(t), {}, text, state);
    const picture = name => page.screenshot({path: path.join(here, 'doc', name)});
    await page.goto(origin + '/index.html#demo');
    await shows('Press any key to continue', 'waiting');
    await picture('page-title.png');
    for (const [question, key] of [['Press any key', 'x'], ['(Y/N)', 'Y'], ['Is this correct', 'Y'],
                                   ['On which drive', 'C'], ['Which directory name', 'Enter']]) {
      await shows(question, 'waiting');
      await page.keyboard.press(key);
    }
    await shows('Installation complete');
    await picture('page-installed.png');
    await page.waitForFunction(() => document.body.dataset.run === 'ended');
    await picture('page-ended.png');
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, {recursive: true, force: true});
  }
})();
