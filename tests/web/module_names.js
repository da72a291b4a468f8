// Names holding bytes 80h-FFh in the web module: the keys that type one at
// the directory question (Alt+B gives B0h, as on a PC) install the same files
// under the same names natively on a host directory, in the module on a
// folder of its file system and in the module on a FAT image as drive C.
// Usage: node --no-experimental-fetch module_names.js vt3.js VT3DEMO.IMG NATIVE_VT3
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const {ExitStatus} = require('../../src/web/page/exit_status.js');

const [moduleFile, imageFile, nativeVt3] = process.argv.slice(2);
let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    console.error('FAILED: ' + what);
  }
}

// Every file below `root` as "path: bytes in hex", names as their bytes.
function listing(entries) {
  return entries.map(([name, bytes]) => name + (bytes ? ': ' + Buffer.from(bytes).toString('hex') : '/'))
      .sort().join('\n');
}

function nativeTree(root) {
  const out = [];
  const walk = (dir, rel) => {
    for (const name of fs.readdirSync(dir, {encoding: 'buffer'})) {
      const relative = (rel ? rel + '/' : '') + name.toString('latin1');
      const full = Buffer.concat([dir, Buffer.from('/'), name]);
      if (fs.statSync(full).isDirectory()) {
        out.push([relative, null]);
        walk(full, relative);
      } else {
        out.push([relative, fs.readFileSync(full)]);
      }
    }
  };
  walk(Buffer.from(root), '');
  return out;
}

// The module's names are bytes, a character each.
function moduleTree(vt3, root) {
  const out = [];
  const walk = (dir, rel) => {
    for (const name of vt3.FS.readdir(dir).sort()) {
      if (name === '.' || name === '..') continue;
      const relative = (rel ? rel + '/' : '') + name;
      if (vt3.FS.isDir(vt3.FS.stat(dir + '/' + name).mode)) {
        out.push([relative, null]);
        walk(dir + '/' + name, relative);
      } else {
        out.push([relative, vt3.FS.readFile(dir + '/' + name)]);
      }
    }
  };
  walk(root, '');
  return out;
}

async function installInModule(vt3, drive, keys) {
  const status = await vt3.vt3.run('drive A=/disk/VT3DEMO.IMG\ndrive C=' + drive +
                                   '\nstart A:\\\nheadless\nkeys ' + keys + '\n');
  // The launcher goes on and ends (no DOS runner), or waits where the keys ran out.
  check(status === ExitStatus.Ok || status === ExitStatus.KeysRanOut, drive + ': the run ends (' + status + ' ' + vt3.vt3.message() + ')');
}

async function main() {
  const vt3 = await require(path.resolve(moduleFile))();
  vt3.FS.mkdir('/disk');
  vt3.FS.writeFile('/disk/VT3DEMO.IMG', fs.readFileSync(imageFile));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vt3-names-'));
  try {
    for (const [name, keys] of [['Alt+B (B0h) after A', 'xYYCA<Alt+B><Enter>'],
                                ['Alt+M, Alt+Z, Alt+X (B2h, ACh, ADh)', 'xYYC<Alt+M><Alt+Z><Alt+X><Enter>']]) {
      const host = path.join(work, 'native-' + failures + name.length);
      fs.mkdirSync(host);
      try {
        execFileSync(nativeVt3, ['--drive', 'A=' + imageFile, '--drive', 'C=' + host, '--start', 'A:\\',
                                 '--headless', '--dos-runner', 'none', '--keys', keys], {stdio: 'ignore'});
      } catch {
        // status 3: the keys ran out at the launcher's title
      }
      const native = listing(nativeTree(host));
      check(/[\x80-\xff]/.test(native), name + ': the native names hold a byte of 80h or more');

      vt3.FS.mkdir('/c');
      await installInModule(vt3, '/c', keys);
      check(listing(moduleTree(vt3, '/c')) === native,
            name + ': a folder drive holds the native files:\n' + listing(moduleTree(vt3, '/c')) +
            '\n  native:\n' + native);

      // A blank hard-disk image as C, written into, then read back as a tree.
      vt3.FS.mkdir('/empty');
      check(vt3.vt3.imageOfTree('/empty', '/c.img', 32) === '', name + ': a blank image is made');
      await installInModule(vt3, '/c.img:rw', keys);
      vt3.FS.mkdir('/back');
      check(vt3.vt3.treeOfImage('/c.img', '/back') === '', name + ': the image is read back');
      check(listing(moduleTree(vt3, '/back')) === native,
            name + ': the image holds the native files:\n' + listing(moduleTree(vt3, '/back')));
      for (const dir of ['/c', '/empty', '/back']) {
        removeTree(vt3, dir);
      }
      vt3.FS.unlink('/c.img');
    }
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log(failures ? failures + ' checks failed' : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

function removeTree(vt3, dir) {
  for (const name of vt3.FS.readdir(dir)) {
    if (name === '.' || name === '..') continue;
    const full = dir + '/' + name;
    if (vt3.FS.isDir(vt3.FS.stat(full).mode)) removeTree(vt3, full);
    else vt3.FS.unlink(full);
  }
  vt3.FS.rmdir(dir);
}

main().catch(e => {
  console.error(e);
  process.exit(1);
});
