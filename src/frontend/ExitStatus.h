// vt3's exit statuses, the same on Linux and in the page (the man page lists
// them; src/web/page/exit_status.js says them again for the page's scripts).
// A program that ends well gives its own exit code.
#pragma once

enum class ExitStatus : int {
    Ok = 0,
    HostFailed = 1,        // the host, or the web module, failed; a message says why
    BadSetting = 2,        // a bad option or setting: nothing is made or run
    KeysRanOut = 3,        // a headless run's keys ran out while the program waited for one
    HostQuit = 4,          // the host key, or the page's stop, ended the run
    DosProgramFailed = 5,  // a DOS program handed over failed or was not run
    ErrorScreenStop = 6,   // the program stopped at one of its error screens
};

constexpr int StatusNumber(ExitStatus status) {
    return static_cast<int>(status);
}
