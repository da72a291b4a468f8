// What the page calls. One run at a time: vt3_run starts it and, called
// through ccall with {async: true}, gives a promise of its end; while the run
// waits for a key or sleeps, the page pushes keys, reads the screen and the
// events, or stops it.
#include <emscripten.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "emu/EmulatedPc.h"
#include "emu/RunOutcome.h"
#include "flow/MainSequence.h"
#include "frontend/ExitStatus.h"
#include "frontend/KeyNotation.h"
#include "web/PageSettings.h"
#include "web/WebSession.h"

namespace {

std::unique_ptr<WebSession> session;
std::unique_ptr<EmulatedPc> pc;  // kept after the run, for its last screen
bool running = false;
std::string message;
std::string events;
uint8_t screen[4000];
uint8_t cursor[5];

}  // namespace

extern "C" {

// Runs the program on a machine set up by `settings` (see PageSettings.h).
// The status is vt3's exit status (frontend/ExitStatus.h): the program's
// exit code; HostFailed a failure of the module, BadSetting, KeysRanOut in
// a headless run, HostQuit stopped by vt3_stop; vt3_message says why for
// HostFailed and BadSetting.
EMSCRIPTEN_KEEPALIVE int vt3_run(const char* settings) {
    if (running) {
        message = "a run is in progress";
        return StatusNumber(ExitStatus::HostFailed);
    }
    message.clear();
    // The last run's drives go first: an image it wrote into is then
    // closed before this run opens it.
    pc.reset();
    session.reset();
    PageSettings page;
    try {
        page = ParsePageSettings(settings ? settings : "");
    } catch (const std::exception& e) {
        message = e.what();
        return StatusNumber(ExitStatus::BadSetting);
    }
    running = true;
    int status = StatusNumber(ExitStatus::Ok);
    try {
        session = std::make_unique<WebSession>(page.pace, page.headless);
        page.machine.hooks = session.get();
        pc = std::make_unique<EmulatedPc>(std::move(page.machine));
        session->Attach(*pc);
        for (const KeyStroke& key : page.keys) pc->keyboard().Push(key);
        const RunOutcome outcome = pc->Run(ProgramMain);
        switch (outcome.how) {
            case RunOutcome::How::Exited:
                status = outcome.exitCode;
                break;
            case RunOutcome::How::KeysExhausted:
                status = StatusNumber(ExitStatus::KeysRanOut);
                break;
            case RunOutcome::How::HostQuit:
                status = StatusNumber(ExitStatus::HostQuit);
                break;
        }
    } catch (const std::exception& e) {
        message = e.what();
        status = StatusNumber(ExitStatus::HostFailed);
    }
    running = false;
    return status;
}

// Why the last run could not start or failed; empty otherwise.
EMSCRIPTEN_KEEPALIVE const char* vt3_message() {
    return message.c_str();
}

// 0: no run; 1: running or sleeping; 2: waiting for a key.
EMSCRIPTEN_KEEPALIVE int vt3_state() {
    if (!running) return 0;
    return session && session->WaitingForKey() ? 2 : 1;
}

// A key for the PC: its character, or 0 and the scan code of an extended key.
EMSCRIPTEN_KEEPALIVE void vt3_key(int character, int scan) {
    if (running && session)
        session->Push(KeyStroke{static_cast<uint8_t>(character), static_cast<uint8_t>(scan)});
}

// Keys in the notation of vt3's --keys ("Y", "<Enter>", "<F1>"); 0, or -1
// when a key is not understood (nothing is pushed then).
EMSCRIPTEN_KEEPALIVE int vt3_keys(const char* notation) {
    std::string error;
    const auto keys = ParseKeyNotation(notation ? notation : "", error);
    if (!keys) {
        message = "key not understood: " + error;
        return -1;
    }
    for (const KeyStroke& key : *keys) vt3_key(key.ch, key.scan);
    return 0;
}

// Ends the run as vt3's host key does; its status is 4.
EMSCRIPTEN_KEEPALIVE void vt3_stop() {
    if (running && session) session->Stop();
}

// The 4,000 bytes of the text page as they are now (character, attribute).
EMSCRIPTEN_KEEPALIVE const uint8_t* vt3_screen() {
    if (pc) {
        const auto cells = pc->video().Screen();
        std::copy(cells.begin(), cells.end(), screen);
    }
    return screen;
}

// Five bytes: the cursor's row and column, its start and end lines, and 1
// when it shows.
EMSCRIPTEN_KEEPALIVE const uint8_t* vt3_cursor() {
    if (pc) {
        const CursorInfo at = pc->video().GetCursor(0);
        cursor[0] = at.row;
        cursor[1] = at.column;
        cursor[2] = at.startLine;
        cursor[3] = at.endLine;
        cursor[4] = pc->video().CursorHidden() ? 0 : 1;
    }
    return cursor;
}

// The events since the last call, one line each: "key 0D" (the bytes the
// program took), "command COPY A:*.* C:" (a line handed to the command
// interpreter), "tone-start 500", "tone 500 200" (its pitch in Hz and its
// length in delay units, at its end), "bell", "end".
EMSCRIPTEN_KEEPALIVE const char* vt3_events() {
    events = session ? session->TakeEvents() : std::string();
    return events.c_str();
}

}  // extern "C"
