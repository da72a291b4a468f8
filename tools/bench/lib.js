// What the page's benchmark scripts share.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {servePage, launchChromium} = require('../web/local_browser');

// The repository, whatever the current directory.
const here = path.resolve(__dirname, '../..');

// Of an even count, the mean of the middle two.
const median = list => {
  const s = [...list].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The command line's [WEB_BUILD [RUNS]]: the web build directory (from the
// current directory; default the repository's build-web) and the runs.
function webBuildAndRuns(defaultRuns) {
  const web = path.resolve(process.argv[2] || path.join(here, 'build-web'));
  const runs = Number(process.argv[3] || defaultRuns);
  if (!(runs >= 1)) {
    console.error('RUNS must be a number of runs above 0');
    process.exit(2);
  }
  return {web, runs};
}

// The web build's puppeteer, which its npm folder pins.
const puppeteerOf = web => require(path.join(web, 'src/web/page/npm/node_modules/puppeteer-core'));

// Serves the web build's page, starts Chromium on a fresh profile, and gives
// `body` the browser and the page's origin; everything is put away after it,
// whatever happens.
async function inBrowser(web, body) {
  const {server, origin} = await servePage(path.join(web, 'page'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vt3-bench-'));
  const browser = await launchChromium(puppeteerOf(web), profile);
  try {
    return await body({browser, origin});
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

// Answers the demonstration's first questions on `page` up to the one that
// asks for the directory; gives back what waits for a question's text.
async function toDirectoryQuestion(page) {
  const waitFor = text => page.waitForFunction(
      t => document.body.dataset.run === 'waiting-key' &&
           document.getElementById('mirror').textContent.includes(t), {}, text);
  for (const [question, key] of [['Press any key', 'x'], ['(Y/N)', 'Y'], ['Is this correct', 'Y'],
                                 ['On which drive', 'C']]) {
    await waitFor(question);
    await page.keyboard.press(key);
  }
  await waitFor('Which directory name');
  return waitFor;
}

module.exports = {here, median, webBuildAndRuns, puppeteerOf, inBrowser, toDirectoryQuestion};
