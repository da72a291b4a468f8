// Serves a folder of static files on localhost, for the page: node serve.js
// DIR [PORT]. Port 0 (the default) takes a free one; the address goes to
// standard output as the first line. Nothing outside DIR is served. A file's
// .br or .gz made by the build (precompress.js) goes in its place to a
// browser that accepts it. A name with a hash of its bytes in it (made by
// hashed_names.js: vt3.HASH.wasm, dosbox/HASH/) never changes, so the
// browser keeps it for a year without asking; the rest it asks for each
// time. Any other static server serves the page as well.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 0);
const hashed = /[/.][0-9a-f]{12}[/.]/;
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// The encodings the request accepts, best first, that have a file beside `file`.
function encodings(request) {
  const accepted = String(request.headers['accept-encoding'] || '');
  const refused = name => new RegExp('\\b' + name + ';q=0(\\.0*)?\\b').test(accepted);
  return [['br', '.br'], ['gzip', '.gz']].filter(
      ([name]) => new RegExp('\\b' + name + '\\b').test(accepted) && !refused(name));
}

const server = http.createServer((request, response) => {
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (!file.startsWith(root + path.sep) || request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(403).end();
    return;
  }
  fs.stat(file, (error, stat) => {
    if (error || !stat.isFile()) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    // The rest kept by the browser but asked again each time: a rebuilt page shows at once.
    const modified = stat.mtime.toUTCString();
    const headers = {'Cache-Control': hashed.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache',
                     'Last-Modified': modified, 'Vary': 'Accept-Encoding'};
    const since = Date.parse(request.headers['if-modified-since'] || '');
    if (since >= Math.floor(stat.mtimeMs / 1000) * 1000) {
      response.writeHead(304, headers).end();
      return;
    }
    let sent = file, size = stat.size;
    for (const [name, suffix] of encodings(request)) {
      // One older than its file is left alone: the file was changed since.
      const packed = fs.statSync(file + suffix, {throwIfNoEntry: false});
      if (!packed || packed.mtimeMs < stat.mtimeMs) continue;
      size = packed.size;
      sent = file + suffix;
      headers['Content-Encoding'] = name;
      break;
    }
    response.writeHead(200, Object.assign(headers, {
      'Content-Type': types[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Content-Length': size,
    }));
    if (request.method === 'HEAD') response.end();
    else fs.createReadStream(sent).pipe(response);
  });
});
server.listen(port, '127.0.0.1', () => {
  console.log('http://127.0.0.1:' + server.address().port + '/');
});
