// What the page's benchmark scripts share.
'use strict';
const path = require('path');

// The repository, whatever the current directory.
const here = path.resolve(__dirname, '../..');

// Of an even count, the mean of the middle two.
const median = list => {
  const s = [...list].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The command line's [WEB_BUILD [RUNS]]: the web build directory (from the
// current directory; default the repository's build-web) and the runs.
function webBuildAndRuns(defaultRuns) {
  const web = path.resolve(process.argv[2] || path.join(here, 'build-web'));
  const runs = Number(process.argv[3] || defaultRuns);
  if (!(runs >= 1)) {
    console.error('RUNS must be a number of runs above 0');
    process.exit(2);
  }
  return {web, runs};
}

module.exports = {here, median, webBuildAndRuns};
