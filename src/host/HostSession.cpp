#include "host/HostSession.h"

#include <cstdio>
#include <thread>

#include "emu/EmulatedPc.h"
#include "emu/RunOutcome.h"
#include "host/DosRunner.h"

namespace {

constexpr uint64_t StepsPerMs = 300;
// Sleeps are gathered into slices of this length, so a long pause costs few
// wake-ups and the screen is shown once per slice.
constexpr uint64_t SliceSteps = 10 * StepsPerMs;
// A poll of the keyboard waits this long for the terminal, so that a program
// polling in a loop stays idle instead of spinning.
constexpr int PollWaitMs = 30;

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

}  // namespace

HostSession::HostSession(Terminal* terminal, std::optional<std::string> screensDir,
                         std::optional<std::string> dosRunner)
    : terminal_(terminal), dosRunner_(std::move(dosRunner)) {
    if (screensDir) snapshots_ = std::make_unique<SnapshotWriter>(*screensDir);
}

void HostSession::Show() {
    if (terminal_ && pc_) terminal_->Draw(ReadScreen(*pc_));
}

void HostSession::Snapshot(const std::string& what) {
    if (snapshots_ && pc_) snapshots_->Take(ReadScreen(*pc_), what);
}

void HostSession::CatchUpTime(bool drawFirst) {
    if (!terminal_ || owedSteps_ < StepsPerMs) return;
    if (drawFirst) Show();
    std::this_thread::sleep_for(std::chrono::microseconds(owedSteps_ * 1000 / StepsPerMs));
    owedSteps_ = 0;
}

void HostSession::KeyWanted(Keyboard& keyboard, bool wait) {
    if (!terminal_) throw RunStop{RunOutcome{RunOutcome::How::KeysExhausted, 0}};
    CatchUpTime(false);
    Show();
    for (const KeyStroke& key : terminal_->ReadKeys(wait ? -1 : PollWaitMs)) keyboard.Push(key);
}

void HostSession::PollKeys(Keyboard& keyboard) {
    if (!terminal_) return;
    Show();
    for (const KeyStroke& key : terminal_->ReadKeys(0)) keyboard.Push(key);
}

void HostSession::KeyTaken(const std::vector<uint8_t>& bytes) {
    Snapshot("key " + Hex(bytes));
}

void HostSession::CommandHanded(const std::string& line) {
    Snapshot("command " + line);
}

void HostSession::TimePassed(uint64_t steps) {
    if (!terminal_) return;
    owedSteps_ += steps;
    if (owedSteps_ >= SliceSteps) CatchUpTime(true);
}

void HostSession::ToneStarted(uint32_t) {
    if (!terminal_) return;
    // The screen first, so that the bell comes with what caused it.
    Show();
    terminal_->Bell();
}

void HostSession::BellRang() {
    ToneStarted(0);
}

void HostSession::RunEnded() {
    CatchUpTime(true);
    Show();
    Snapshot("end");
}

bool HostSession::RunDosProgram(const DosProgramRequest& request) {
    if (!dosRunner_) return false;
    if (terminal_) {
        Show();
        terminal_->Leave();
    }
    const bool ran = RunDosRunner(*dosRunner_, request);
    if (terminal_) terminal_->Return();
    if (!ran)
        std::fprintf(stderr, "vt3: the DOS runner could not be started: %s\n", dosRunner_->c_str());
    return ran;
}

std::string HostSession::NoDosRunnerText() const {
    return "Cannot run DOS programs here: vt3's --dos-runner option enables them";
}
