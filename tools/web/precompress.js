// Beside each file of the page folder that compresses, its .br (brotli at
// its best) and .gz (gzip -9), which serve.js hands to a browser that asks
// for them. Usage: node precompress.js DIR
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const worth = /\.(html|js|css|wasm|webmanifest|bin|IMG|COM)$|LICENSE$/;
function compress(at) {
  for (const entry of fs.readdirSync(at, {withFileTypes: true})) {
    const file = path.join(at, entry.name);
    if (entry.isDirectory()) {
      compress(file);
      continue;
    }
    if (!worth.test(entry.name)) continue;
    const bytes = fs.readFileSync(file);
    const brotli = zlib.brotliCompressSync(bytes, {params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}});
    const gzip = zlib.gzipSync(bytes, {level: 9});
    // Only where it saves: a browser then fetches the file as it is.
    for (const [suffix, packed] of [['.br', brotli], ['.gz', gzip]]) {
      if (packed.length < bytes.length) fs.writeFileSync(file + suffix, packed);
      else fs.rmSync(file + suffix, {force: true});
    }
  }
}
compress(process.argv[2]);
