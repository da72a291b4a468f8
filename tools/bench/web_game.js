// The game in the page, in figures: the page's transfer size with DOSBox
// (raw and gzipped), the time from the launcher's last key to the first
// screen of DOSBox, the time from the game's end to its writes being back in
// drive C, and, side by side in one page, the demonstration installation by
// vt3 (through the module, keys typed ahead) against the same installation by
// VT3.COM inside the page's DOSBox (keys stuffed by KEYS.COM). Medians of
// RUNS. A benchmark, not a test: it prints and checks nothing.
// Usage: node tools/bench/web_game.js [WEB_BUILD [RUNS]]   (default ./build-web 5)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {median, webBuildAndRuns, inBrowser} = require('./lib');

const {web, runs} = webBuildAndRuns(5);
const pageDir = path.join(web, 'page');
const demoDir = path.join(web, 'src/web/demo');
const realmode = path.join(web, 'src/realmode');

function sizes() {
  let raw = 0, packed = 0, dosRaw = 0, dosPacked = 0;
  const walk = dir => {
    for (const name of fs.readdirSync(dir).sort()) {
      const file = path.join(dir, name);
      if (fs.statSync(file).isDirectory()) {
        walk(file);
        continue;
      }
      // The diskette is the user's data; the licence is read only on request;
      // the compressed copies are the wire's (web_wire.js).
      if (name === 'VT3DEMO.IMG' || name.startsWith('LICENSE') || /\.(br|gz)$/.test(name)) continue;
      const bytes = fs.readFileSync(file), gz = zlib.gzipSync(bytes, {level: 9}).length;
      raw += bytes.length;
      packed += gz;
      if (path.basename(path.dirname(dir)) === 'dosbox') {
        dosRaw += bytes.length;
        dosPacked += gz;
        console.log('dosbox/' + name.padEnd(14) + String(bytes.length).padStart(9) + ' bytes, ' +
                    String(gz).padStart(8) + ' gzipped');
      }
    }
  };
  walk(pageDir);
  console.log('DOSBox\'s files: ' + dosRaw + ' bytes, ' + dosPacked + ' gzipped');
  console.log('the page with DOSBox: ' + raw + ' bytes (' + (raw / 1048576).toFixed(2) + ' MB), ' +
              packed + ' gzipped (' + (packed / 1048576).toFixed(2) + ' MB)');
}

async function until(page, test) {
  for (let i = 0; i < 1500; i++) {
    if (await page.evaluate(test)) return;
    await new Promise(r => setTimeout(r, 10));
  }
  throw new Error('the page did not get there: ' + test);
}

// The launcher's last key (the title's) to DOSBox's first frame; the game's
// end (its status seen by the page) to its files back in the module's C.
async function launch(page, origin) {
  await page.goto(origin + '/index.html?' + Math.random());
  await until(page, () => document.body.dataset.run === 'waiting-key');
  await page.evaluate(() => {
    performance.clearMarks();
    addEventListener('keydown', () => performance.mark('vt3-last-key'), {capture: true, once: true});
  });
  await page.keyboard.press('x');
  await until(page, () => performance.getEntriesByName('vt3-dos-first-frame').length > 0);
  await new Promise(r => setTimeout(r, 300));
  await page.keyboard.press('x');
  await until(page, () => performance.getEntriesByName('vt3-dos-written').length > 0);
  return page.evaluate(() => {
    const at = name => performance.getEntriesByName(name)[0].startTime;
    return [at('vt3-dos-first-frame') - at('vt3-last-key'),
            at('vt3-dos-written') - at('vt3-dos-game-ended')];
  });
}

// Each run starts from a page at rest, so that neither side is charged with
// the end of the other's (a DOSBox worker going, the garbage it left).
const settle = () => new Promise(r => setTimeout(r, 250));

const installKeys = 'xYYC<Enter>';

async function installByVt3(page) {
  return page.evaluate(async keys => {
    const m = vt3Test.machine;
    m.setDosRunner(null, null);  // the installation only: the game is not handed over
    m.clearTree('/bench-c');
    const settings = ['drive A=/bench-a.img', 'floppy A=ready', 'drive C=/bench-c', 'start A:\\',
                      'keys ' + keys, 'headless'].join('\n');
    const t = performance.now();
    await m.run(settings);
    const ms = performance.now() - t;
    if (!m.exists('/bench-c/VT3/VX3.DAT')) throw new Error('vt3 did not install');
    return ms;
  }, installKeys);
}

// The BIOS key words KEYS.COM stuffs: scan code high, character low.
function keyWords() {
  const words = [0x2d78, 0x1559, 0x1559, 0x2e43, 0x1c0d, 0x2d78];
  const bytes = Buffer.alloc(words.length * 2);
  words.forEach((w, i) => bytes.writeUInt16LE(w, i * 2));
  return bytes;
}

async function installInDosBox(page, cycles) {
  return page.evaluate(async cycles => {
    const files = globalThis.vt3BenchFiles;
    if (!globalThis.emulators) {
      await new Promise((ok, fail) => {
        const s = document.createElement('script');
        s.src = document.documentElement.dataset.dosbox + 'emulators.js';
        s.onload = ok;
        s.onerror = fail;
        document.head.append(s);
      });
    }
    emulators.pathPrefix = new URL(document.documentElement.dataset.dosbox, document.baseURI).href;
    const conf = ['[sdl]', 'autolock=false', '[cpu]', 'cycles=' + cycles, '[mixer]', 'nosound=true',
                  '[autoexec]', 'mount a a', 'mount c c', 'mount y y', 'a:', 'y:\\KEYS.COM y:\\KEYS.BIN',
                  'VT3.COM', 'echo done>y:\\DONE.TXT', ''].join('\n');
    const entries = [conf, {path: 'c/.keep', contents: new Uint8Array(0)},
                     ...files.map(([p, b]) => ({path: p, contents: b.slice()}))];
    const t = performance.now();
    const ci = await emulators.dosboxWorker(entries);
    const ready = performance.now();
    const has = (node, parts) => parts.length === 0 ||
        (node.nodes || []).some(n => n.name === parts[0] && has(n, parts.slice(1)));
    for (;;) {
      if (has(await ci.fsTree(), ['y', 'DONE.TXT'])) break;
      await new Promise(r => setTimeout(r, 20));
    }
    const done = performance.now();
    const installed = has(await ci.fsTree(), ['c', 'VT3', 'VX3.DAT']);
    ci.exit();
    if (!installed) throw new Error('VT3.COM did not install in DOSBox');
    return [done - t, done - ready];
  }, cycles);
}

(async () => {
  sizes();
  await inBrowser(web, async ({browser, origin}) => {
    const page = await browser.newPage();
    // The demonstration installed once, its game then started RUNS times.
    await page.goto(origin + '/index.html#demo');
    for (const key of ['x', 'Y', 'Y', 'C', 'Enter']) {
      await until(page, () => document.body.dataset.run === 'waiting-key');
      await page.keyboard.press(key);
    }
    await until(page, () => Boolean(document.getElementById('dosbox-screen')));
    await new Promise(r => setTimeout(r, 300));
    await page.keyboard.press('x');
    await until(page, () => document.body.dataset.run === 'ended');
    const first = [], back = [];
    for (let i = 0; i < runs; i++) {
      const [f, b] = await launch(page, origin);
      first.push(f);
      back.push(b);
    }
    console.log('the launcher\'s last key to DOSBox\'s first screen: median ' +
                median(first).toFixed(0) + ' ms (' + first.map(x => x.toFixed(0)).join(', ') + ')');
    console.log('the game\'s end to its writes in drive C: median ' + median(back).toFixed(0) +
                ' ms (' + back.map(x => x.toFixed(0)).join(', ') + ')');

    // Side by side, in one page.
    await until(page, () => document.body.dataset.run === 'ended');
    await page.evaluate(async image => {
      vt3Test.machine.writeFile('/bench-a.img', new Uint8Array(image));
    }, Array.from(fs.readFileSync(path.join(pageDir, 'VT3DEMO.IMG'))));
    const files = fs.readdirSync(demoDir).map(n => ['a/' + n, Array.from(fs.readFileSync(path.join(demoDir, n)))]);
    files.push(['a/VT3.COM', Array.from(fs.readFileSync(path.join(realmode, 'VT3.COM')))]);
    files.push(['y/KEYS.COM', Array.from(fs.readFileSync(path.join(realmode, 'KEYS.COM')))]);
    files.push(['y/KEYS.BIN', Array.from(keyWords())]);
    // Handed to the page once, not with each run.
    await page.evaluate(files => {
      globalThis.vt3BenchFiles = files.map(([p, b]) => [p, new Uint8Array(b)]);
    }, files);
    // DOSBox as the package sets it up (cycles=auto), and as fast as it goes.
    const vt3 = [], dosbox = {auto: [], max: []}, running = {auto: [], max: []};
    for (let i = 0; i < runs; i++) {
      await settle();
      vt3.push(await installByVt3(page));
      for (const cycles of ['auto', 'max']) {
        await settle();
        const [all, after] = await installInDosBox(page, cycles);
        dosbox[cycles].push(all);
        running[cycles].push(after);
      }
    }
    const v = median(vt3);
    console.log('the demonstration installation in the page by vt3: median ' + v.toFixed(1) + ' ms (' +
                vt3.map(x => x.toFixed(1)).join(', ') + ')');
    for (const cycles of ['auto', 'max']) {
      const d = median(dosbox[cycles]), r = median(running[cycles]);
      console.log('by VT3.COM in the page\'s DOSBox, cycles=' + cycles + ': median ' + d.toFixed(0) +
                  ' ms (' + r.toFixed(0) + ' ms of it after DOSBox was ready); vt3 takes ' +
                  (v / d).toFixed(4) + ' times its time (' + (v / r).toFixed(4) + ' without DOSBox\'s start)');
    }
  });
})().catch(e => {
  console.error(e);
  process.exit(1);
});
