// vt3's exit statuses, as vt3_run gives them: the numbers of
// src/frontend/ExitStatus.h, held alike by the module's node test. A
// program that ends well gives its own exit code.
export const ExitStatus = Object.freeze({
  Ok: 0,
  HostFailed: 1,        // the module failed; vt3_message says why
  BadSetting: 2,        // a bad setting: vt3_message names it
  KeysRanOut: 3,        // a headless run's keys ran out while the program waited for one
  HostQuit: 4,          // vt3_stop ended the run
  DosProgramFailed: 5,  // a DOS program handed over failed or was not run
  ErrorScreenStop: 6,   // the program stopped at one of its error screens
});
