// What the page's browser suites share: chromium and puppeteer-core found or
// the suite skipped (exit 77), the page's folder served on a free localhost
// port, waiting for the page's screen and run, and a table of roads walked
// in one fresh browser profile with every request outside the origin caught,
// the console kept clean and axe-core's checks passed after each road.
// VT3_PAGE_DEVICE=phone walks them on a 390 x 844 touch screen, keys tapped
// on the page's own keyboard; VT3_PAGE_DEVICE=large in a 1920 x 1080 window.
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
  } catch {
    console.log('skipped: puppeteer-core is not installed in ' + nodeModules + ' (npm ci)');
    process.exit(77);
  }
}

const Devices = {
  desktop: {width: 1280, height: 900},
  phone: {width: 390, height: 844, hasTouch: true, isMobile: true},
  large: {width: 1920, height: 1080},
};
const device = process.env.VT3_PAGE_DEVICE || 'desktop';
const touchOnly = device === 'phone';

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
// The page's run state, which its body's data-run says (RunState of
// src/web/page/types.d.ts); what the page shows of itself to the tests is
// its test interface, vt3Test (TestInterface there).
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
                 await runState(page) === 'waiting-key' && (await mirror(page)).includes(text));
}

// A key as puppeteer names it ('x', 'Y', 'Enter') typed on the PC: on the
// real keyboard into the focused screen, or on a touch screen tapped on the
// page's own keys.
async function pressKey(page, key) {
  if (!touchOnly) return page.keyboard.press(key);
  const code = /^[a-z]$/i.test(key) ? 'Key' + key.toUpperCase() : /^[0-9]$/.test(key) ? 'Digit' + key : key;
  const button = await page.$('#keyboard button[data-code="' + code + '"]');
  if (!check(button, 'the on-screen keyboard has the key ' + key)) return;
  await button.tap();
}

// Ctrl with a letter: held on the real keyboard, or tapped on the page's own
// (Ctrl stays down for the next key).
async function pressCtrl(page, letter) {
  if (touchOnly) {
    await pressKey(page, 'ControlLeft');
    return pressKey(page, letter);
  }
  await page.keyboard.down('Control');
  await page.keyboard.press('Key' + letter);
  await page.keyboard.up('Control');
}

async function answer(page, questions) {
  for (const [question, key] of questions) {
    if (!await waitingAt(page, question)) return false;
    const screen = await page.$('#dosbox-screen') || await page.$('#screen');
    if (!touchOnly) await screen.focus();
    await pressKey(page, key);
  }
  return true;
}

const ended = page => until(page, 'the run ends', async () => await runState(page) === 'ended');

const ready = page => until(page, 'the page is ready', () => page.$eval('body', b => b.dataset.ready === 'yes'));

// A fresh page with drive C empty.
async function emptied(page, origin) {
  await page.goto(origin + '/index.html');
  await ready(page);
  const files = () => page.evaluate(() => vt3Test.machine.listTree('/c', true).length);
  if (await files()) {
    page.once('dialog', dialog => dialog.accept());
    await page.click('#empty-c');
    await until(page, 'drive C is emptied', async () => await files() === 0);
  }
}

// `bytes` as C:\VT3\VXRUN.COM, kept in the browser as the page keeps C.
async function putGame(page, bytes) {
  await page.evaluate(async game => {
    vt3Test.machine.writeFile('/c/VT3/VXRUN.COM', new Uint8Array(game));
    vt3Test.keeper.changed();
    await vt3Test.keeper.flush();
  }, Array.from(bytes));
}

// `key` pressed again and again until the game in the page's DOSBox has
// ended (its screen gone): DOSBox takes a key only once the game reads it,
// and nothing in the page tells when that is.
async function keyToDosBox(page, key, ms = 20000) {
  const end = Date.now() + ms;
  const gone = () => page.evaluate(() => !document.getElementById('dosbox-screen'));
  for (;;) {
    await pressKey(page, key);
    for (const next = Date.now() + 300; Date.now() < next;) {
      if (await gone()) return true;
      await new Promise(r => setTimeout(r, 20));
    }
    if (Date.now() > end) return check(false, 'the game in DOSBox took the key ' + key);
  }
}

// axe-core's serious and critical findings on the page as it is now.
async function accessibility(page, nodeModules) {
  if (!await page.evaluate(() => Boolean(globalThis.axe)))
    await page.addScriptTag({path: path.join(nodeModules, 'axe-core', 'axe.min.js')});
  const violations = await page.evaluate(async () =>
    (await axe.run(document, {resultTypes: ['violations']})).violations
      .filter(v => v.impact === 'serious' || v.impact === 'critical')
      .map(v => v.id + ' (' + v.impact + '): ' + v.nodes.slice(0, 3).map(n => n.target.join(' ')).join(', ')));
  return violations;
}

// Each road of `roads` ([name, async (page, origin) => ..., {console: [regexps
// of the messages it causes by design]}]) in turn on one page;
// `setUp(page, origin)` prepares it, `onRequest(page, request)` may answer a
// request itself (true) instead of letting it through. Exits with the
// suite's status.
async function walkRoads({puppeteer, nodeModules, pageDir, work, roads, extraArgs = [], setUp, onRequest}) {
  const {server, origin} = await servePage(pageDir);
  const browser = await launchChromium(puppeteer, path.join(work, 'profile'), extraArgs);
  try {
    const page = await browser.newPage();
    await page.setViewport(Devices[device]);
    let said = [];
    page.on('console', message => {
      if (message.type() === 'error' || message.type() === 'warn')
        said.push({text: message.text(), url: (message.location() || {}).url || ''});
    });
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
    for (const [road, walk, expected = {}] of roads) {
      const before = failures;
      const started = Date.now();
      said = [];
      try {
        await walk(page, origin);
        const allowed = expected.console || [];
        const unexpected = said.filter(m => !allowed.some(a => a.test(m.url) || a.test(m.text)));
        check(unexpected.length === 0, road + ': the console stays clean: ' +
                                       unexpected.map(m => m.text + ' ' + m.url).join(' | '));
        if (nodeModules) {
          const found = await accessibility(page, nodeModules);
          check(found.length === 0, road + ': axe-core finds nothing serious: ' + found.join('; '));
        }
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
                  ended, ready, emptied, putGame, keyToDosBox, pressKey, pressCtrl, walkRoads,
                  workDirectory, device, touchOnly};
