// The front end's side of a run: keys from the terminal (or none, headless),
// the screen drawn and snapshotted, virtual time turned into real time, tones
// rung, DOS programs handed to the runner.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "emu/Hooks.h"
#include "host/Snapshots.h"
#include "host/Terminal.h"

class EmulatedPc;

class HostSession final : public PcHooks {
  public:
    // `terminal` null: a headless run, which neither sleeps nor waits.
    HostSession(Terminal* terminal, std::optional<std::string> screensDir,
                std::optional<std::string> dosRunner);
    void Attach(EmulatedPc& pc) { pc_ = &pc; }

    void KeyWanted(Keyboard& keyboard, bool wait) override;
    void PollKeys(Keyboard& keyboard) override;
    void KeyTaken(const std::vector<uint8_t>& bytes) override;
    void CommandHanded(const std::string& line) override;
    void TimePassed(uint64_t steps) override;
    void ToneStarted(uint32_t frequency) override;
    void BellRang() override;
    void RunEnded() override;
    bool RunDosProgram(const DosProgramRequest& request) override;
    std::string NoDosRunnerText() const override;

  private:
    void Show();
    void Snapshot(const std::string& what);
    void CatchUpTime(bool drawFirst);

    EmulatedPc* pc_ = nullptr;
    Terminal* terminal_;
    std::unique_ptr<SnapshotWriter> snapshots_;
    std::optional<std::string> dosRunner_;
    // Virtual time not yet slept, in counting steps.
    uint64_t owedSteps_ = 0;
};
