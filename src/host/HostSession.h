// The front end's side of a run: keys from the terminal (or none, headless),
// the screen drawn and snapshotted, virtual time turned into real time, tones
// rung, DOS programs handed to the engine.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "emu/Hooks.h"
#include "frontend/EndSummary.h"
#include "host/DosEngine.h"
#include "host/HostKey.h"
#include "host/Snapshots.h"
#include "host/Terminal.h"

class EmulatedPc;

// Where the launcher started the game after an installation.
struct GamePlace {
    char drive;
    std::string directory;  // "\VT3", or "\" on a diskette
    std::string hostDrive;  // the drive's host directory, or its disk image
    bool image = false;     // hostDrive is a disk image file
};

class HostSession final : public PcHooks {
  public:
    // `terminal` null: a headless run, which neither sleeps nor waits.
    // `snapshots` null: no --screens. What became of each DOS program goes
    // into `summary`.
    HostSession(Terminal* terminal, std::unique_ptr<SnapshotWriter> snapshots, DosEngine engine,
                unsigned dosTimeoutSeconds, EndSummary& summary);
    void Attach(EmulatedPc& pc) { pc_ = &pc; }

    void KeyWanted(Keyboard& keyboard, bool wait) override;
    void PollKeys(Keyboard& keyboard) override;
    void KeyTaken(const std::vector<uint8_t>& bytes) override;
    void CommandHanded(const std::string& line) override;
    void TimePassed(uint64_t steps) override;
    void ToneStarted(uint32_t frequency) override;
    void ToneEnded(uint32_t frequency, uint64_t steps) override;
    void BellRang() override;
    void RunEnded() override;
    bool RunDosProgram(const DosProgramRequest& request) override;
    std::string NoDosRunnerText() const override;

    // The screenshot key: the screen as it is now into the --screens
    // directory, or the current one; the summary says where, or why not.
    void TakeScreenshot();
    const std::optional<GamePlace>& InstalledGame() const { return installed_; }
    // A DOS program handed over failed, or was not run though no
    // --dos-runner none said so.
    bool DosProgramFailed() const { return dosProgramFailed_; }
    // A host file vt3 writes for the run (the DOSBox log) could not be written.
    bool HostWriteFailed() const { return hostWriteFailed_; }

  private:
    bool Show();
    void Take(const TerminalInput& input, Keyboard& keyboard);
    void Obey(HostCommand command);
    void Snapshot(const std::string& what);
    void CatchUpTime(bool drawFirst);
    void RingTerminal();

    EmulatedPc* pc_ = nullptr;
    Terminal* terminal_;
    std::unique_ptr<SnapshotWriter> snapshots_;
    DosEngine engine_;
    unsigned dosTimeoutSeconds_;
    EndSummary& summary_;
    bool copied_ = false;  // the installer's COPY commands were handed over
    std::optional<GamePlace> installed_;
    bool dosProgramFailed_ = false;
    bool hostWriteFailed_ = false;
    // Virtual time not yet slept, in counting steps.
    uint64_t owedSteps_ = 0;
    // Polls of the keyboard that found no key, with nothing else happening
    // since the first: the program waits in a loop.
    int idlePolls_ = 0;
};
