// The page's JavaScript checked as the tests' npm packages check it: tsc
// over its JSDoc types (tsconfig.json) and ESLint (eslint.config.cjs), both
// at the top of the tree. Fails on any finding of either; exit 77
// (skipped) when they are not installed.
// Usage: node page_checks.js SOURCE_DIR NODE_MODULES
'use strict';
const fs = require('fs');
const path = require('path');
const {spawnSync} = require('child_process');

const [sourceDir, nodeModules] = process.argv.slice(2).map(p => path.resolve(p));
const checks = [
  ['tsc', 'typescript/bin/tsc', ['-p', 'tsconfig.json', '--pretty', 'false']],
  ['ESLint', 'eslint/bin/eslint.js',
   ['-c', 'eslint.config.cjs', '--max-warnings', '0', 'src/web', 'tests/web', 'tools/web', 'tools/bench']],
];

let failed = 0;
for (const [name, tool, args] of checks) {
  const script = path.join(nodeModules, tool);
  if (!fs.existsSync(script)) {
    console.log('skipped: ' + name + ' is not installed in ' + nodeModules + ' (npm ci)');
    process.exit(77);
  }
  // The config's own require()s find the packages in NODE_MODULES.
  const run = spawnSync(process.execPath, [script, ...args],
                        {cwd: sourceDir, stdio: 'inherit', env: {...process.env, NODE_PATH: nodeModules}});
  const ok = run.status === 0;
  if (!ok) failed++;
  console.log((ok ? 'ok   ' : 'FAIL ') + name);
}
process.exit(failed ? 1 : 0);
