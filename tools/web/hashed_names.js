// Puts the module and DOSBox's files into the page folder under names that
// carry a hash of their bytes (vt3.HASH.js, vt3.HASH.wasm, dosbox/HASH/),
// so that a server may let browsers keep them for good, and writes the
// page's index.html with those names in place of vt3.js, vt3.wasm and
// dosbox/. The names of older builds go.
// Usage: node hashed_names.js PAGE-DIR INDEX-HTML VT3-JS VT3-WASM [DOSBOX-DIR]
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [pageDir, indexHtml, moduleJs, moduleWasm, dosboxDir] = process.argv.slice(2);
// The hash part of a name: serve.js keeps its pattern (see there).
const hashOf = parts => {
  const hash = crypto.createHash('sha256');
  for (const part of parts) hash.update(part);
  return hash.digest('hex').slice(0, 12);
};

// A file written only when its name is new: a name stands for its bytes.
function place(from, to) {
  if (!fs.existsSync(to)) fs.copyFileSync(from, to);
}

const names = {};
for (const [file, extension] of [[moduleJs, '.js'], [moduleWasm, '.wasm']]) {
  const name = 'vt3.' + hashOf([fs.readFileSync(file)]) + extension;
  place(file, path.join(pageDir, name));
  names['vt3' + extension] = name;
}
const keep = new Set(Object.values(names));
for (const name of fs.readdirSync(pageDir)) {
  const base = name.replace(/\.(br|gz)$/, '');
  if (/^vt3\.([0-9a-f]{12}\.)?(js|wasm)$/.test(base) && !keep.has(base))
    fs.rmSync(path.join(pageDir, name));
}

const dosboxAt = path.join(pageDir, 'dosbox');
const files = dosboxDir ? fs.readdirSync(dosboxDir).sort() : [];
if (files.length) {
  const hash = hashOf(files.flatMap(name => [name + '\0', fs.readFileSync(path.join(dosboxDir, name))]));
  fs.mkdirSync(path.join(dosboxAt, hash), {recursive: true});
  for (const name of files) place(path.join(dosboxDir, name), path.join(dosboxAt, hash, name));
  for (const name of fs.readdirSync(dosboxAt))
    if (name !== hash) fs.rmSync(path.join(dosboxAt, name), {recursive: true});
  names['dosbox/'] = 'dosbox/' + hash + '/';
} else {
  fs.rmSync(dosboxAt, {recursive: true, force: true});
}

// Each name as an attribute's value, or the start of one ("dosbox/...").
let html = fs.readFileSync(indexHtml, 'utf8');
for (const [plain, hashed] of Object.entries(names)) {
  const quoted = '"' + plain + (plain.endsWith('/') ? '' : '"');
  if (!html.includes(quoted)) throw new Error(indexHtml + ' does not name ' + quoted);
  html = html.split(quoted).join(quoted.replace(plain, hashed));
}
const written = path.join(pageDir, 'index.html');
if (!fs.existsSync(written) || fs.readFileSync(written, 'utf8') !== html) fs.writeFileSync(written, html);
