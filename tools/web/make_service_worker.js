// Writes the page's service worker, DIR/sw.js: the key of this build (a hash
// of every file of the page folder, names and bytes) and the list of those
// files, then the worker itself (TEMPLATE). One build, one key.
// Usage: node make_service_worker.js DIR TEMPLATE
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [dir, template] = process.argv.slice(2);
const own = name => name === 'sw.js' || /\.(gz|br)$/.test(name) || name.startsWith('.');
function filesUnder(at, prefix = '') {
  return fs.readdirSync(at, {withFileTypes: true}).sort((a, b) => a.name < b.name ? -1 : 1)
      .flatMap(e => e.isDirectory() ? filesUnder(path.join(at, e.name), prefix + e.name + '/')
                                    : own(e.name) ? [] : [prefix + e.name]);
}
const files = filesUnder(dir);
const hash = crypto.createHash('sha256');
for (const name of files) hash.update(name + '\0').update(fs.readFileSync(path.join(dir, name)));
const key = hash.digest('hex').slice(0, 16);
fs.writeFileSync(path.join(dir, 'sw.js'),
                 '// Made by tools/web/make_service_worker.js for this build.\n' +
                 'const BUILD = ' + JSON.stringify(key) + ';\n' +
                 'const FILES = ' + JSON.stringify(['./', ...files]) + ';\n' +
                 fs.readFileSync(template, 'utf8'));
