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
    files: ['tests/web/*.js', 'tools/web/*.js'],
    languageOptions: {sourceType: 'commonjs', globals: {...globals.node, ...globals.browser}},
  },
];
