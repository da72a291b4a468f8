// The page's icons from the title picture (VX3.SCR: a 7-byte header, then
// the text page's character and attribute bytes) drawn with the page's PC
// font (pcfont.bin: 256 glyphs of 16 rows), 8 pixels a cell, letterboxed
// on a square in the colour of the picture's corner.
// Usage: node make_icons.js VX3.SCR pcfont.bin OUT-DIR SIZE...
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [pictureFile, fontFile, outDir, ...sizes] = process.argv.slice(2);
const picture = fs.readFileSync(pictureFile).subarray(7);
const font = fs.readFileSync(fontFile);
const palette = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                 0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
const width = 640, height = 400;

// The colour of the text page's pixel (x, y).
function pixel(x, y) {
  const cell = (Math.floor(y / 16) * 80 + Math.floor(x / 8)) * 2;
  const ch = picture[cell] || 0, attribute = picture[cell + 1] || 0;
  const on = font[ch * 16 + y % 16] & (0x80 >> x % 8);
  return palette[on ? attribute & 15 : attribute >> 4 & 7];
}

const crcTable = Array.from({length: 256}, (_, n) => {
  for (let k = 0; k < 8; k++) n = n & 1 ? 0xedb88320 ^ n >>> 1 : n >>> 1;
  return n >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ c >>> 8;
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

function icon(size) {
  const rows = Buffer.alloc((size * 3 + 1) * size);
  const scale = width / size, drawn = Math.round(height / scale), top = (size - drawn) >> 1;
  const background = pixel(0, 0);
  for (let y = 0; y < size; y++) {
    const row = y * (size * 3 + 1);
    for (let x = 0; x < size; x++) {
      const inside = y >= top && y < top + drawn;
      const rgb = inside ? pixel(Math.floor(x * scale), Math.floor((y - top) * scale)) : background;
      rows[row + 1 + x * 3] = rgb >> 16;
      rows[row + 2 + x * 3] = rgb >> 8 & 255;
      rows[row + 3 + x * 3] = rgb & 255;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}

for (const size of sizes) fs.writeFileSync(path.join(outDir, 'icon-' + size + '.png'), icon(Number(size)));
