// @ts-check
// The 80 x 25 text page on a 720 x 400 canvas as a VGA shows text mode 3:
// 9 x 16 cells, the ninth column repeating the eighth for the line-drawing
// codes C0h-DFh, the 16 colours of the text palette, blinking cells and the
// cursor as the program shaped it. The same pixels as the PNG snapshots.

export const Columns = 80, Rows = 25, CellWidth = 9, CellHeight = 16;
export const Width = Columns * CellWidth, Height = Rows * CellHeight;

const Palette = [
  0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
];
// As 32-bit words of an ImageData on a little-endian machine: A B G R.
const Words = Palette.map(c => (0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | c >> 16) >>> 0);

// `font` holds the pcfont.bin of the build: 4,096 bytes of glyph rows, then
// the 256 Unicode characters as 16-bit words.
export class Screen {
  constructor(canvas, font) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', {alpha: false});
    this.image = this.context.createImageData(Width, Height);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.rows = new Uint8Array(font, 0, 4096);
    this.glyphs = new Uint16Array(font.slice(4096, 4096 + 512));
    this.cells = null;
    this.cursor = null;
  }

  // Draws `cells` (4,000 bytes) with `cursor`; `blinkOn` is the visible half
  // of the blink, which also shows the cursor.
  draw(cells, cursor, blinkOn) {
    const px = this.pixels, rows = this.rows;
    for (let row = 0; row < Rows; row++) {
      for (let column = 0; column < Columns; column++) {
        const at = (row * Columns + column) * 2;
        const code = cells[at], attribute = cells[at + 1];
        const back = Words[(attribute >> 4) & 7];
        const fore = (attribute & 0x80) && !blinkOn ? back : Words[attribute & 15];
        const ninth = code >= 0xC0 && code <= 0xDF;
        let p = row * CellHeight * Width + column * CellWidth;
        for (let y = 0; y < CellHeight; y++, p += Width) {
          const bits = rows[code * 16 + y];
          for (let x = 0; x < 8; x++) px[p + x] = bits & (0x80 >> x) ? fore : back;
          px[p + 8] = ninth && (bits & 1) ? fore : back;
        }
      }
    }
    if (cursor && cursor.visible && blinkOn && cursor.row < Rows && cursor.column < Columns &&
        cursor.startLine <= cursor.endLine) {
      // The cursor's lines in the cell's foreground colour, as the VGA draws it.
      const attribute = cells[(cursor.row * Columns + cursor.column) * 2 + 1];
      const colour = Words[attribute & 15];
      const last = Math.min(cursor.endLine, CellHeight - 1);
      for (let y = cursor.startLine; y <= last; y++) {
        const p = (cursor.row * CellHeight + y) * Width + cursor.column * CellWidth;
        for (let x = 0; x < 8; x++) px[p + x] = colour;
      }
    }
    this.context.putImageData(this.image, 0, 0);
  }

  // The text of the screen, a line a row, trailing blanks cut: the page's
  // mirror for screen readers and copying.
  text(cells) {
    const lines = [];
    for (let row = 0; row < Rows; row++) {
      let line = '';
      for (let column = 0; column < Columns; column++) {
        const code = cells[(row * Columns + column) * 2];
        line += code === 0 ? ' ' : String.fromCharCode(this.glyphs[code]);
      }
      lines.push(line.trimEnd());
    }
    return lines.join('\n');
  }
}

// A text page of the page's own (4,000 bytes): `lines` centred one under
// the other in the middle rows, light grey on black, the rest blank.
export function textPage(lines) {
  const cells = new Uint8Array(Columns * Rows * 2);
  for (let i = 0; i < cells.length; i += 2) {
    cells[i] = 32;
    cells[i + 1] = 0x07;
  }
  const top = Math.max(0, Math.floor((Rows - lines.length) / 2));
  lines.slice(0, Rows).forEach((line, n) => {
    const text = line.slice(0, Columns);
    const left = Math.floor((Columns - text.length) / 2);
    for (let i = 0; i < text.length; i++) cells[((top + n) * Columns + left + i) * 2] = text.charCodeAt(i) & 0x7F;
  });
  return cells;
}
