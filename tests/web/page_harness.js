// What the page's browser suites share: chromium and puppeteer-core found or
// the suite skipped (exit 77), the page's folder served on a free localhost
// port, waiting for the page's screen and run, and a table of roads walked
// in one fresh browser profile with every request outside the origin caught.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {chromium, servePage, launchChromium} = require('../../tools/web/local_browser');

function loadPuppeteer(nodeModules) {
  if (!fs.existsSync(chromium)) {
    console.log('skipped: no ' + chromium);
    process.exit(77);
  }
  try {
    return require(path.resolve(nodeModules, 'puppeteer-core'));
  } catch (e) {
    console.log('skipped: puppeteer-core is not installed in ' + nodeModules + ' (npm ci)');
    process.exit(77);
  }
}

let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    console.error('FAILED: ' + what);
  }
  return ok;
}

const installKeys = [['Press any key to continue', 'x'],
                     ['Do you wish to proceed with the installation? (Y/N)', 'Y'],
                     ['Is this correct? (Y/N)', 'Y'],
                     ['On which drive should I install the software? (A-F)', 'C'],
                     ['Which directory name do you choose? [VT3]', 'Enter']];

const mirror = page => page.$eval('#mirror', e => e.textContent);
const runState = page => page.$eval('body', b => b.dataset.run || '');

// `test` polled until it gives a value; after `ms`, a failure that shows the screen.
async function until(page, what, test, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) {
      check(false, what + ' (the screen:\n' + await mirror(page) + '\n status: ' +
                   await page.$eval('#status', e => e.textContent) + ')');
      return null;
    }
    await new Promise(r => setTimeout(r, 20));
  }
}

async function waitingAt(page, text) {
  return until(page, 'the page waits at "' + text + '"', async () =>
                 await runState(page) === 'waiting' && (await mirror(page)).includes(text));
}

async function answer(page, questions) {
  for (const [question, key] of questions) {
    if (!await waitingAt(page, question)) return false;
    await page.focus('#screen');
    await page.keyboard.press(key);
  }
  return true;
}

const ended = page => until(page, 'the run ends', async () => await runState(page) === 'ended');

// `key` pressed again and again until the game in the page's DOSBox has
// ended (its screen gone): DOSBox takes a key only once the game reads it,
// and nothing in the page tells when that is.
async function keyToDosBox(page, key, ms = 20000) {
  const end = Date.now() + ms;
  const gone = () => page.evaluate(() => !document.getElementById('dosbox-screen'));
  for (;;) {
    await page.keyboard.press(key);
    for (const next = Date.now() + 300; Date.now() < next;) {
      if (await gone()) return true;
      await new Promise(r => setTimeout(r, 20));
    }
    if (Date.now() > end) return check(false, 'the game in DOSBox took the key ' + key);
  }
}

// Each road of `roads` ([name, async (page, origin) => ...]) in turn on one
// page; `setUp(page, origin)` prepares it, `onRequest(page, request)` may
// answer a request itself (true) instead of letting it through. Exits with
// the suite's status.
async function walkRoads({puppeteer, pageDir, work, roads, extraArgs = [], setUp, onRequest}) {
  const {server, origin} = await servePage(pageDir);
  const browser = await launchChromium(puppeteer, path.join(work, 'profile'), extraArgs);
  try {
    const page = await browser.newPage();
    if (setUp) await setUp(page, origin);
    const foreign = [];
    if (onRequest) await page.setRequestInterception(true);
    page.on('request', request => {
      const url = request.url();
      if (!url.startsWith('data:') && !url.startsWith('blob:') && new URL(url).origin !== origin)
        foreign.push(url);
      if (onRequest && !onRequest(page, request)) request.continue();
    });
    page.on('pageerror', error => check(false, 'the page throws: ' + error.message));
    for (const [road, walk] of roads) {
      const before = failures;
      const started = Date.now();
      try {
        await walk(page, origin);
      } catch (e) {
        check(false, road + ': ' + (e && e.stack || e));
      }
      console.log((failures === before ? 'ok   ' : 'FAIL ') + road + ' (' + (Date.now() - started) + ' ms)');
    }
    check(foreign.length === 0, 'no request leaves the page\'s origin: ' + foreign.join(' '));
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log(failures ? failures + ' checks failed' : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

function workDirectory(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// The checks failed so far.
const failed = () => failures;

module.exports = {loadPuppeteer, check, failed, installKeys, mirror, runState, until, waitingAt, answer,
                  ended, keyToDosBox, walkRoads, workDirectory};
