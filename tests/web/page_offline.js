// The page as an app, in Debian's chromium headless (puppeteer-core): after
// one visit its service worker holds every file, so with the server stopped
// the page opens, installs the demonstration and plays its game in DOSBox; a
// new build served takes over, the page says "updated", and the next load is
// the new build's, from one cache. The page links its manifest and icons, and
// loads without a console error; serve.js lets the browser keep the module
// and DOSBox's files, named by their hashes, for good, and asks again for
// the rest. Exit 77 without chromium or puppeteer-core.
// Usage: node page_offline.js PAGE_DIR NODE_MODULES
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');
const {loadPuppeteer, check, failed, installKeys, until, answer, ended, keyToDosBox,
       workDirectory} = require('./page_harness');
const {servePage, launchChromium} = require('../../tools/web/local_browser');

const [pageDir, nodeModules] = process.argv.slice(2);
const puppeteer = loadPuppeteer(nodeModules);
const work = workDirectory('vt3-offline-');
const served = path.join(work, 'page');
const source = path.join(__dirname, '..', '..');

const stopped = server => new Promise(resolve => {
  server.once('exit', resolve);
  server.kill();
});
const cacheNames = page => page.evaluate(async () => (await caches.keys()).filter(k => k.startsWith('vt3-')));

async function walk(browser) {
  let {server, origin} = await servePage(served);
  const port = new URL(origin).port;
  const page = await browser.newPage();
  const errors = [];
  page.on('console', message => message.type() === 'error' && errors.push(message.text()));
  page.on('pageerror', error => check(false, 'the page throws: ' + error.message));

  await page.goto(origin + '/index.html');
  if (!await until(page, 'the service worker controls the page', () =>
                     page.evaluate(() => Boolean(navigator.serviceWorker.controller)))) return;
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const body = await (await fetch(link.href)).json();
    const icons = await Promise.all(body.icons.map(async i => (await fetch(i.src)).headers.get('content-type')));
    return {name: body.name, icons, favicon: document.querySelector('link[rel="icon"]').getAttribute('href')};
  });
  check(manifest.name && manifest.icons.length === 2 && manifest.icons.every(t => t === 'image/png') &&
        manifest.favicon === 'icon-192.png', 'the manifest names the page and its icons: ' + JSON.stringify(manifest));
  check(errors.length === 0, 'the page loads without a console error: ' + errors.join(' | '));
  console.log('ok   the first visit installs the service worker and the manifest');

  const html = fs.readFileSync(path.join(served, 'index.html'), 'utf8');
  const named = ['index.html', 'sw.js', 'manifest.webmanifest', 'page.js',
                 ...html.match(/vt3\.[0-9a-f]{12}\.(js|wasm)|dosbox\/[0-9a-f]{12}\/wdosbox\.wasm/g)];
  const caching = await Promise.all(named.map(async name =>
    name + ': ' + (await fetch(origin + '/' + name, {method: 'HEAD'})).headers.get('cache-control')));
  check(named.length === 7 && caching.every(c => /^(vt3|dosbox)/.test(c) === c.endsWith(': public, max-age=31536000, immutable') &&
                                                 /^(vt3|dosbox)/.test(c) !== c.endsWith(': no-cache')),
        'the hashed names are kept for good, the rest asked again: ' + caching.join(', '));
  console.log('ok   the module and DOSBox\'s files go by hashed names, kept for good');

  // Offline: the whole road from the cache.
  await stopped(server);
  await page.goto(origin + '/index.html#demo');
  // The installation goes on to the game.
  if (!await answer(page, installKeys)) return;
  if (!await until(page, 'the game runs in DOSBox\'s screen', () =>
                     page.evaluate(() => Boolean(document.getElementById('dosbox-screen'))))) return;
  if (!await keyToDosBox(page, 'x') || !await ended(page)) return;
  check((await page.$eval('#summary-lines', e => e.textContent)).includes('ended normally.'),
        'offline, the game ran in DOSBox and ended');
  console.log('ok   with the server stopped the page installs and plays');

  // A new build: its worker takes over, the page says so, the next load is its own.
  fs.appendFileSync(path.join(served, 'index.html'), '<!-- the next build -->\n');
  execFileSync(process.execPath, [path.join(source, 'tools/web/make_service_worker.js'), served,
                                  path.join(source, 'src/web/page/service_worker.js.in')]);
  execFileSync(process.execPath, [path.join(source, 'tools/web/precompress.js'), served]);
  ({server} = await servePage(served, port));
  const before = await cacheNames(page);
  await page.goto(origin + '/index.html');
  await until(page, 'the page says "updated"', () =>
                page.evaluate(() => document.body.dataset.updated === 'yes' &&
                              document.getElementById('updated').textContent.startsWith('updated')));
  await page.goto(origin + '/index.html');
  check(await page.evaluate(() => new XMLSerializer().serializeToString(document).includes('the next build')),
        'the load after the update is the new build\'s page');
  const after = await cacheNames(page);
  check(after.length === 1 && before.length === 1 && after[0] !== before[0],
        'one cache, the new build\'s in place of the old: ' + before + ' -> ' + after);
  console.log('ok   a new build takes over and the page says "updated"');
  await stopped(server);
}

(async () => {
  fs.cpSync(pageDir, served, {recursive: true});
  const browser = await launchChromium(puppeteer, path.join(work, 'profile'));
  try {
    await walk(browser);
  } catch (e) {
    check(false, e && e.stack || String(e));
  } finally {
    await browser.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
  const failures = failed();
  console.log(failures ? failures + ' checks failed' : 'all checks passed');
  process.exit(failures ? 1 : 0);
})();
