// What every browser run of the page needs: its folder served on a free
// localhost port (serve.js), and Debian's chromium started headless from a
// fresh profile without the background connections this machine's closed
// network refuses (no sandbox only as root, where chromium will not start
// with it).
'use strict';
const path = require('path');
const {spawn} = require('child_process');

const chromium = process.env.VT3_CHROMIUM || '/usr/bin/chromium';

// The server process and the page's origin (no trailing slash); a free port
// unless `port` is given.
function servePage(pageDir, port = 0) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [path.join(__dirname, 'serve.js'), pageDir, String(port)],
                         {stdio: ['ignore', 'pipe', 'inherit']});
    server.stdout.once('data', data => resolve({server, origin: new URL(String(data).trim()).origin}));
    server.once('error', reject);
  });
}

function launchChromium(puppeteer, profile, extraArgs = []) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                ...extraArgs, '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: chromium, args, headless: true});
}

module.exports = {chromium, servePage, launchChromium};
