// The page over the wire, from serve.js through a proxy that counts every
// byte the server sends (the page's requests and its service worker's):
// the first screen (the title, from index.html#demo) with a cold cache and
// its time after the load, a second visit (warm: the service worker's
// cache), the first screen on a slow link (1.6 Mbit/s, 150 ms round trip,
// throttled through Chromium's DevTools protocol; the page's own requests),
// and the whole road with a cold cache (the diskette, the installation,
// DOSBox, the game's first screen). Medians of RUNS fresh browser profiles;
// the goals are printed beside. A benchmark, not a test: it checks nothing.
// Usage: node tools/bench/web_wire.js [WEB_BUILD [RUNS]]   (default ./build-web 5)
'use strict';
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const {servePage, launchChromium} = require('../web/local_browser');

const {median, webBuildAndRuns, puppeteerOf} = require('./lib');

const {web, runs} = webBuildAndRuns(5);
const puppeteer = puppeteerOf(web);
const installKeys = [['Press any key', 'x'], ['proceed with the installation', 'Y'],
                     ['Is this correct', 'Y'], ['On which drive', 'C'], ['Which directory name', 'Enter']];

const kb = bytes => (bytes / 1024).toFixed(0) + ' KB';

// A proxy in front of the server: `sent` counts the bytes the server sent.
function countingProxy(target) {
  const counter = {sent: 0};
  const proxy = net.createServer(client => {
    const upstream = net.connect(Number(target.port), target.hostname);
    upstream.on('data', data => { counter.sent += data.length; });
    client.pipe(upstream).pipe(client);
    const close = () => { client.destroy(); upstream.destroy(); };
    client.on('error', close);
    upstream.on('error', close);
  });
  return new Promise(resolve => proxy.listen(0, '127.0.0.1', () =>
    resolve({proxy, counter, origin: 'http://127.0.0.1:' + proxy.address().port})));
}

const firstScreen = page => page.waitForFunction(
    () => performance.getEntriesByName('vt3-first-screen').length, {timeout: 60000})
    .then(() => page.evaluate(() => performance.getEntriesByName('vt3-first-screen')[0].startTime));
const settled = () => new Promise(r => setTimeout(r, 500));

(async () => {
  const {server, origin: upstream} = await servePage(path.join(web, 'page'));
  const {proxy, counter, origin} = await countingProxy(new URL(upstream));
  const results = {coldBytes: [], coldMs: [], warmBytes: [], warmMs: [], slowMs: [], slowBytes: [],
                   roadBytes: []};
  const withBrowser = async walk => {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vt3-wire-'));
    const browser = await launchChromium(puppeteer, profile);
    try {
      await walk(await browser.newPage());
    } finally {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    }
  };
  try {
    for (let i = 0; i < runs; i++) {
      await withBrowser(async page => {
        let start = counter.sent;
        await page.goto(origin + '/index.html#demo');
        results.coldMs.push(await firstScreen(page));
        results.coldBytes.push(counter.sent - start);
        // The service worker fills its cache after the first screen.
        await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 60000});
        await settled();
        await page.goto('about:blank');
        start = counter.sent;
        await page.goto(origin + '/index.html#demo');
        results.warmMs.push(await firstScreen(page));
        await settled();
        results.warmBytes.push(counter.sent - start);
      });
      await withBrowser(async page => {
        const cdp = await page.target().createCDPSession();
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 150,
          downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8});
        const start = counter.sent;
        await page.goto(origin + '/index.html#demo', {timeout: 60000});
        results.slowMs.push(await firstScreen(page));
        results.slowBytes.push(counter.sent - start);
      });
      await withBrowser(async page => {
        const start = counter.sent;
        await page.goto(origin + '/index.html#demo');
        for (const [question, key] of installKeys) {
          await page.waitForFunction(t => document.body.dataset.run === 'waiting-key' &&
                                          document.getElementById('mirror').textContent.includes(t),
                                     {timeout: 60000}, question);
          await page.keyboard.press(key);
        }
        await page.waitForFunction(() => document.getElementById('dosbox-screen'), {timeout: 60000});
        await settled();
        results.roadBytes.push(counter.sent - start);
      });
    }
  } finally {
    server.kill();
    proxy.close();
  }
  const m = name => median(results[name]);
  console.log('first screen, cold cache: ' + kb(m('coldBytes')) + ' over the wire (goal 300 KB), ' +
              m('coldMs').toFixed(0) + ' ms after the load (goal 150 ms); medians of ' + runs);
  console.log('second visit: ' + kb(m('warmBytes')) + ' over the wire, the first screen in ' +
              m('warmMs').toFixed(0) + ' ms');
  console.log('slow link (1.6 Mbit/s, 150 ms): the first screen in ' + m('slowMs').toFixed(0) +
              ' ms (goal 3000 ms), ' + kb(m('slowBytes')) + ' over the wire');
  console.log('the whole road, cold cache (diskette, installation, DOSBox, the game\'s first screen): ' +
              kb(m('roadBytes')) + ' over the wire (goal 1.5 MB = 1536 KB)');
})();
