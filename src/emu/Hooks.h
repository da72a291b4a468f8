// What a front end (a test, a headless run, the terminal) sees of a run and
// supplies to it. Every default is what a scripted run needs.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

class Keyboard;

// A DOS program (.COM or .EXE) the interpreter wants run on a real DOS.
struct DosProgramRequest {
    char drive;                                        // current drive, 'A'..'Z'
    std::string directory;                             // its current directory, "\" or "\GAMES"
    std::string program;                               // DOS path of the program, as found
    std::string arguments;                             // the rest of the command line
    std::vector<std::pair<char, std::string>> mounts;  // drive letter -> host directory
    struct Image {
        char drive;
        std::string file;  // the host path of the disk image
        bool diskette;     // a diskette image, not a hard disk's
        bool readOnly = false;
    };
    std::vector<Image> images;  // the drives that are disk images
};

class PcHooks {
  public:
    virtual ~PcHooks() = default;
    // A key request found the keyboard buffer empty; `wait` is true when the
    // caller blocks until a key comes (int 21h 07h), false for a poll (06h).
    // Push keys into `keyboard` or return without; a scripted run stops here
    // (throws RunStop with KeysExhausted).
    virtual void KeyWanted(Keyboard& keyboard, bool wait);
    // DOS looks at the keyboard without waiting (the break check between
    // batch lines): push any keys that have arrived, or return without.
    virtual void PollKeys(Keyboard& keyboard) { (void)keyboard; }
    // The program took a key: once per key, before acting on it. `bytes` is
    // the character, or 0 and the scan code for an extended key.
    virtual void KeyTaken(const std::vector<uint8_t>& bytes) { (void)bytes; }
    // A command line was handed to the built-in interpreter, before it runs.
    virtual void CommandHanded(const std::string& line) { (void)line; }
    // The virtual clock moved on by `steps` counting steps (300 make a delay unit).
    virtual void TimePassed(uint64_t steps) { (void)steps; }
    // The speaker started a tone.
    virtual void ToneStarted(uint32_t frequency) { (void)frequency; }
    // The speaker's tone stopped after `steps` counting steps of the clock.
    virtual void ToneEnded(uint32_t frequency, uint64_t steps) {
        (void)frequency;
        (void)steps;
    }
    // Something on `drive` changed for good: a file written or made was
    // closed (or put in place by COPY), a directory made, a file deleted.
    virtual void DriveChanged(char drive) { (void)drive; }
    // The console output rang the bell (byte 7 through the teletype output).
    virtual void BellRang() {}
    // The run ended or stopped (after the last screen was drawn).
    virtual void RunEnded() {}
    // Runs a DOS program through a DOS runner; false when there is none.
    virtual bool RunDosProgram(const DosProgramRequest& request) {
        (void)request;
        return false;
    }
    // The line the interpreter shows when RunDosProgram returned false: the
    // front end knows how its user would enable a runner.
    virtual std::string NoDosRunnerText() const { return "Cannot run DOS programs here"; }
};
