// The page's JavaScript and its tests linted: ESLint's recommended rules,
// each file with the globals of where it runs.
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  {
    files: ['src/web/page/*.js'],
    languageOptions: {sourceType: 'module', globals: globals.browser},
  },
  {
    // Page scripts, not modules.
    files: ['src/web/page/progress.js'],
    languageOptions: {sourceType: 'script'},
  },
  {
    // The module's glue, run inside emscripten's own code (--post-js).
    files: ['src/web/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {...globals.browser, Module: 'readonly', FS: 'readonly', HEAPU8: 'readonly',
                SYSCALLS: 'readonly', UTF8ToString: 'readonly', allocateUTF8: 'readonly',
                _free: 'readonly', stringToUTF8: 'writable'},
    },
  },
  {
    // Node scripts driving the page: what they evaluate in it sees the
    // page's test interface, axe-core and the DOSBox package.
    files: ['tests/web/*.js', 'tools/web/*.js', 'tools/bench/*.js'],
    languageOptions: {
      sourceType: 'commonjs',
      globals: {...globals.node, ...globals.browser, vt3Test: 'writable', axe: 'readonly',
                emulators: 'readonly'},
    },
  },
];
