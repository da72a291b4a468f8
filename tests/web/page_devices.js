// The page on other devices and without a mouse, in Debian's chromium
// headless (puppeteer-core): the demonstration installed by taps alone on a
// 390 x 844 phone, both screens' sizes in a 1920 x 1080 window and in full
// screen, the page's key buttons and on-screen keys reaching the game in
// DOSBox, Tab the PC's until Ctrl+] moves the focus out, and the game's
// sound started by the first key and silenced by the mute.
// Exit 77 (skipped) without chromium or puppeteer-core.
// Usage: node page_devices.js PAGE_DIR NODE_MODULES
'use strict';
const {loadPuppeteer, check, installKeys, until, waitingAt, answer, ended, walkRoads,
       workDirectory} = require('./page_harness');

const [pageDir, nodeModules] = process.argv.slice(2);
const puppeteer = loadPuppeteer(nodeModules);
const work = workDirectory('vt3-devices-');

const Phone = {width: 390, height: 844, hasTouch: true, isMobile: true};
const Large = {width: 1920, height: 1080};
const Desktop = {width: 1280, height: 900};

const box = (page, selector) => page.$eval(selector, e => {
  const r = e.getBoundingClientRect();
  return {left: r.left, top: r.top, width: r.width, height: r.height, right: r.right, bottom: r.bottom};
});
const inDosBox = page => until(page, 'the game runs in DOSBox', () =>
                                 page.evaluate(() => Boolean(document.getElementById('dosbox-screen'))));
const dosBoxGone = page => page.evaluate(() => !document.getElementById('dosbox-screen'));

// `act` again and again until the game in DOSBox has ended: it takes a key
// only once it reads one.
async function untilGameEnds(page, what, act) {
  for (const end = Date.now() + 20000; Date.now() < end;) {
    await act();
    for (const next = Date.now() + 300; Date.now() < next; await new Promise(r => setTimeout(r, 20)))
      if (await dosBoxGone(page)) return true;
  }
  return check(false, what + ' ends the game in DOSBox');
}

async function fresh(page, origin, viewport) {
  await page.setViewport(viewport);
  await page.goto(origin + '/index.html');
  await until(page, 'the page is ready', () => page.$eval('body', b => b.dataset.ready === 'yes'));
}

// Nothing wider than the window, and the screen across `share` of its width at least.
async function fits(page, road, share) {
  const [scroll, width] = await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
  check(scroll <= width, road + ': nothing is cut off (' + scroll + ' px of ' + width + ')');
  const screen = await box(page, '#dosbox-screen, #screen:not([hidden])');
  check(screen.left >= 0 && screen.right <= width && screen.width >= share * width,
        road + ': the screen is ' + Math.round(screen.width) + ' px of ' + width);
  check(Math.abs(screen.width * 3 / 4 - screen.height) <= 1,
        road + ': the screen is 4:3: ' + screen.width + ' x ' + screen.height);
  return screen;
}

const roads = [
  ['a phone installs the demonstration by taps alone', async (page, origin) => {
     await fresh(page, origin, Phone);
     if (await page.evaluate(() => vt3Test.gameOnC())) {
       page.once('dialog', dialog => dialog.accept());
       await page.tap('#empty-c');
       await until(page, 'drive C is emptied', () => page.evaluate(() => !vt3Test.gameOnC()));
     }
     check(await page.$eval('#keyboard', k => !k.hidden), 'a touch screen shows the on-screen keys');
     const keys = await page.$$eval('#keyboard button', buttons => buttons.map(b => {
       const r = b.getBoundingClientRect();
       return {name: b.textContent, width: r.width, height: r.height, right: r.right};
     }));
     const small = keys.filter(k => k.width < 40 || k.height < 40 || k.right > 390);
     check(small.length === 0, 'every key is 40 x 40 px at least, inside the window: ' +
                               small.map(k => k.name + ' ' + k.width + 'x' + k.height).join());
     for (const name of ['Esc', 'F1', 'F12', 'Enter', 'Backspace', 'Space', 'Ctrl', 'Alt', 'Shift', 'A', '0'])
       check(keys.some(k => k.name === name), 'the on-screen keys have ' + name);
     await page.tap('#demo');
     const screen = await fits(page, 'the phone', 0.9);
     check((await box(page, '#keyboard')).top >= screen.bottom, 'the keys are below the screen');
     if (!await answer(page, installKeys) || !await inDosBox(page)) return;
     await fits(page, 'the phone, DOSBox\'s screen', 0.9);
     const x = await page.$('#keyboard button[data-code="KeyX"]');
     if (!await untilGameEnds(page, 'a tap on X', () => x.tap()) || !await ended(page)) return;
     const summary = await page.$eval('#summary-lines', e => e.textContent);
     check(summary.includes('The game is installed in C:\\VT3'), 'the summary names the installation: ' + summary);
     check(await page.evaluate(() => document.getElementById('mirror').textContent.trim() !== ''),
           'the screen keeps its last picture after the run');
   }],
  ['a large window: both screens fill it, follow its size and go full screen', async (page, origin) => {
     await fresh(page, origin, Large);
     if (!await waitingAt(page, 'Press any key to continue')) return;
     const vt3 = await box(page, '#screen');
     check(vt3.height >= 0.85 * 1080 || vt3.width >= 0.85 * 1920,
           'vt3\'s screen covers 85 % of the window: ' + vt3.width + ' x ' + vt3.height);
     await page.setViewport({width: 1280, height: 720});
     const smaller = await until(page, 'vt3\'s screen follows the window', async () => {
       const b = await box(page, '#screen');
       return b.height < vt3.height && b.bottom <= 720 && b;
     });
     check(!smaller || smaller.height >= 0.85 * 720 - 80, 'and fills the smaller one: ' + JSON.stringify(smaller));
     await page.setViewport({width: 360, height: 640});
     await until(page, 'the page follows a 360 px window', () =>
                   page.evaluate(() => document.documentElement.scrollWidth <= 360));
     await fits(page, 'a 360 px window', 0.9);
     await page.setViewport(Large);
     await page.focus('#screen');
     await page.keyboard.press('x');
     if (!await inDosBox(page)) return;
     const dos = await until(page, 'DOSBox\'s screen has vt3\'s size', async () => {
       const b = await box(page, '#dosbox-screen');
       return b.width === vt3.width && b.height === vt3.height && b;
     });
     check(dos, 'DOSBox\'s screen covers 85 % of the window as vt3\'s did');
     await page.setViewport({width: 1280, height: 720});
     check(await until(page, 'DOSBox\'s screen follows the window', async () =>
                         (await box(page, '#dosbox-screen')).height < vt3.height),
           'DOSBox\'s screen follows a resize');
     await page.setViewport(Large);
     await page.click('#full-screen');
     const full = await until(page, 'the screen goes full screen', async () =>
                                await page.evaluate(() => document.fullscreenElement &&
                                                    document.fullscreenElement.id) === 'frame' &&
                                (await box(page, '#dosbox-screen')).height >= 1079 &&
                                await box(page, '#dosbox-screen'));
     check(full && full.height === 1080 && full.width === 1440,
           'in full screen the game\'s screen has the display\'s height: ' + JSON.stringify(full));
     check(await page.evaluate(() => document.activeElement.id) === 'dosbox-screen',
           'in full screen the game\'s screen has the focus');
     await page.click('#leave-full-screen');
     check(await until(page, 'the button leaves full screen', () =>
                         page.evaluate(() => !document.fullscreenElement)), 'full screen is left');
     if (!await untilGameEnds(page, 'x', () => page.keyboard.press('x')) || !await ended(page)) return;
   }],
  ['the key buttons and the on-screen keys reach the game in DOSBox', async (page, origin) => {
     await fresh(page, origin, Desktop);
     if (!await answer(page, [installKeys[0]]) || !await inDosBox(page)) return;
     check(await until(page, 'the text copy says the game\'s screen has none', async () =>
                         (await page.$eval('#mirror', m => m.textContent)).includes('has no text copy')),
           'the text copy says so');
     await page.focus('#dosbox-screen');
     await page.keyboard.down('Control');
     await page.keyboard.press('BracketRight');
     await page.keyboard.up('Control');
     check(await page.evaluate(() => document.activeElement.id) === 'full-screen',
           'Ctrl+] moves the focus out of the game\'s screen too');
     const esc = 'button[data-key="<Esc>"]';
     if (!await untilGameEnds(page, 'the Esc button', () => page.click(esc)) || !await ended(page)) return;
     await page.click('#restart');
     if (!await answer(page, [installKeys[0]]) || !await inDosBox(page)) return;
     await page.click(esc);
     check(await page.evaluate(() => document.activeElement.id) === 'dosbox-screen',
           'a key button gives the focus back to the game\'s screen');
     await untilGameEnds(page, 'the Esc button', () => page.click(esc));
     await ended(page);
     await page.click('#restart');
     if (!await answer(page, [installKeys[0]]) || !await inDosBox(page)) return;
     if (await page.$eval('#keyboard', k => k.hidden)) await page.click('#show-keyboard');
     await untilGameEnds(page, 'the on-screen X', () => page.click('#keyboard button[data-code="KeyX"]'));
     await ended(page);
   }],
  ['Tab is the PC\'s on its screen, Ctrl+] moves the focus out, every control is reached',
   async (page, origin) => {
     await fresh(page, origin, Desktop);
     await page.click('#demo');
     if (!await waitingAt(page, 'Press any key to continue')) return;
     await page.focus('#screen');
     await page.keyboard.press('Tab');
     if (!await waitingAt(page, '(Y/N)')) return;
     check(await page.evaluate(() => document.activeElement.id) === 'screen', 'Tab stays on the screen');
     await page.keyboard.down('Control');
     await page.keyboard.press('BracketRight');
     await page.keyboard.up('Control');
     check(await page.evaluate(() => document.activeElement.id) === 'full-screen',
           'Ctrl+] moves the focus to the controls');
     check((await page.$eval('#screen-help', e => e.textContent)).includes('Ctrl+]'),
           'the key is shown next to the screen');
     // Once round the page with Tab, back to the screen: every control on the way.
     const reached = new Set();
     for (let i = 0; i < 60 && !reached.has('screen'); i++) {
       await page.keyboard.press('Tab');
       reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.textContent));
     }
     check(reached.has('screen'), 'Tab comes round to the screen');
     for (const id of ['demo', 'choose-image', 'choose-folder', 'restart', 'mute', 'writable',
                       'download-c', 'choose-c', 'empty-c', 'screenshot', 'show-keyboard'])
       check(reached.has(id), 'Tab reaches ' + id);
     check(await waitingAt(page, '(Y/N)'), 'the Tabs through the page answer no question');
     // The picker's own input is clicked (the browser's chooser then opens).
     await page.evaluate(() => document.getElementById('pick-image').addEventListener(
                           'click', e => { window.vt3Picked = true; e.preventDefault(); }));
     await page.focus('#choose-image');
     await page.keyboard.press('Enter');
     check(await until(page, 'the image picker opens', () => page.evaluate(() => window.vt3Picked)),
           'the image picker opens from the keyboard');
   }],
  ['the game\'s sound starts at the first key, and the mute silences it', async (page, origin) => {
     await fresh(page, origin, Desktop);
     check(await page.evaluate(() => window.vt3Audio.contexts) === 0,
           'no audio is made before a key or a click');
     if (!await answer(page, [installKeys[0]]) || !await inDosBox(page)) return;
     check(await page.evaluate(() => window.vt3Audio.contexts) === 1, 'the first key made the audio');
     const playing = await until(page, 'the game\'s sound plays', () =>
                                   page.evaluate(() => window.vt3Audio.blocks >= 5 && window.vt3Audio.blocks));
     if (!playing) return;
     await page.click('#mute');
     const muted = await page.evaluate(() => window.vt3Audio.blocks);
     await new Promise(r => setTimeout(r, 500));
     check(await page.evaluate(() => window.vt3Audio.blocks) === muted, 'a muted page plays no more of it');
     await page.click('#mute');
     await until(page, 'the sound comes back', async () =>
                   await page.evaluate(() => window.vt3Audio.blocks) > muted);
     await page.focus('#dosbox-screen');
     await untilGameEnds(page, 'x', () => page.keyboard.press('x'));
     await ended(page);
   }],
];

// How many audio contexts were made, and how many blocks of samples played.
function recordAudio() {
  window.vt3Audio = {contexts: 0, blocks: 0};
  const Original = AudioContext;
  globalThis.AudioContext = class extends Original {
    constructor(...args) {
      super(...args);
      window.vt3Audio.contexts++;
    }
    createBufferSource() {
      const source = super.createBufferSource();
      const start = source.start.bind(source);
      source.start = (...args) => {
        window.vt3Audio.blocks++;
        return start(...args);
      };
      return source;
    }
  };
}

walkRoads({
  puppeteer, nodeModules, pageDir, work, roads,
  setUp: page => page.evaluateOnNewDocument(recordAudio),
}).catch(e => {
  console.error(e);
  process.exit(1);
});
