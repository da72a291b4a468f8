// The demonstration installation through the web module's calls, headless
// with the keys typed ahead: prints the module's load time and each run's
// time in milliseconds, one a line. Used by web_module.sh.
// Usage: node web_install.js vt3.js VT3DEMO.IMG RUNS
'use strict';
const fs = require('fs');
const path = require('path');
const {performance} = require('perf_hooks');

const [moduleFile, imageFile, runs] = process.argv.slice(2);
(async () => {
  const loadStart = performance.now();
  const vt3 = await require(path.resolve(moduleFile))();
  console.log('load ' + (performance.now() - loadStart).toFixed(2));
  vt3.FS.mkdir('/disk');
  vt3.FS.writeFile('/disk/VT3DEMO.IMG', fs.readFileSync(imageFile));
  for (let i = 0; i < Number(runs); i++) {
    vt3.FS.mkdir('/c' + i);
    const settings = 'drive A=/disk/VT3DEMO.IMG\ndrive C=/c' + i +
                     '\nstart A:\\\nheadless\nkeys xYYC<Enter>\n';
    const start = performance.now();
    const status = await vt3.vt3.run(settings);
    const took = performance.now() - start;
    if (status !== 0) {
      console.error('the run ended with status ' + status + ': ' + vt3.vt3.message());
      process.exit(1);
    }
    console.log('run ' + took.toFixed(2));
  }
})();
