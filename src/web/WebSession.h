// The page's side of a run: keys the page pushes, awaited without blocking
// the page; virtual time slept in real time when the page wants it; the
// events a --screens run lists, kept until the page reads them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "emu/Hooks.h"
#include "emu/KeyCodes.h"

class EmulatedPc;

class WebSession final : public PcHooks {
  public:
    enum class Pace : uint8_t {
        RealTime,  // a delay unit lasts about 1 ms, as on the PC
        Instant,   // virtual time only: nothing sleeps
    };
    // `headless`: no keys come from the page; the run stops when the keys
    // typed ahead run out, and nothing sleeps.
    WebSession(Pace pace, bool headless)
        : pace_(headless ? Pace::Instant : pace), headless_(headless) {}
    void Attach(EmulatedPc& pc) { pc_ = &pc; }

    void KeyWanted(Keyboard& keyboard, bool wait) override;
    void KeyTaken(const std::vector<uint8_t>& bytes) override;
    void CommandHanded(const std::string& line) override;
    void TimePassed(uint64_t steps) override;
    void ToneStarted(uint32_t frequency) override;
    void ToneEnded(uint32_t frequency, uint64_t steps) override;
    void BellRang() override;
    void DriveChanged(char drive) override;
    void RunEnded() override;
    // Hands the program to the page's DOSBox (Module.vt3DosRunner), the run
    // put aside until it ends; false when the page has none.
    bool RunDosProgram(const DosProgramRequest& request) override;
    std::string NoDosRunnerText() const override;

    // From the page, while the run is suspended (or before it starts).
    void Push(KeyStroke key);
    void Stop();
    // The events since the last call, one line each ("key 0D", "command
    // CD\", "tone-start 500", "tone 500 200", "bell", "end", and "dos-run"
    // with the summary's line of a DOS program run in the page, "changed C"
    // once a call for a drive that changed: the page then keeps it).
    std::string TakeEvents();
    bool WaitingForKey() const { return waiting_; }

  private:
    void Record(std::string what);
    void Sleep(uint64_t steps);
    void StopIfAsked();
    void Wake();

    Pace pace_;
    bool headless_;
    EmulatedPc* pc_ = nullptr;
    std::string events_;
    std::string changed_;  // the drives said changed since the last TakeEvents
    bool waiting_ = false;
    bool stopAsked_ = false;
    bool dosRunning_ = false;
    uint64_t owedSteps_ = 0;  // virtual time not slept yet, in counting steps
    int idlePolls_ = 0;       // empty polls in a row: the program waits in a loop
};
