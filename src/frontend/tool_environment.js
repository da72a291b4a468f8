// The build tools run under node see the variables of their environment
// that the build sets for them (emscripten's own environment is a fixed one).
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  for (const name of ["SOURCE_DATE_EPOCH"])
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
});
