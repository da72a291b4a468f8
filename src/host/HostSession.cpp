#include "host/HostSession.h"

#include <cstdio>
#include <string>
#include <thread>

#include "emu/EmulatedPc.h"
#include "emu/RunOutcome.h"
#include "host/DosRunner.h"
#include "host/Screenshot.h"

namespace {

constexpr uint64_t StepsPerMs = 300;
constexpr uint64_t StepsPerUnit = 300;  // one delay unit's counting loop
// Sleeps are gathered into slices of this length, so a long pause costs few
// wake-ups and the screen is shown once per slice.
constexpr uint64_t SliceSteps = 10 * StepsPerMs;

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

bool HostSession::Show() {
    return terminal_ && pc_ && terminal_->Draw(ReadScreen(*pc_));
}

void HostSession::Snapshot(const std::string& what) {
    if (snapshots_ && pc_) snapshots_->Take(ReadScreen(*pc_), what);
}

void HostSession::TakeScreenshot() {
    if (!pc_) return;
    try {
        const std::filesystem::path dir =
            snapshots_ ? snapshots_->Directory() : std::filesystem::current_path();
        const std::filesystem::path base = ::TakeScreenshot(ReadScreen(*pc_), dir);
        screenshotNotes_.push_back("Screenshot: " + std::filesystem::absolute(base).string() +
                                   ".png (and .txt, .bin)");
    } catch (const std::exception& e) {
        screenshotNotes_.push_back(std::string("Screenshot not taken: ") + e.what());
    }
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
    const bool drawn = Show();
    // The program's questions poll the keyboard in a loop that does nothing
    // else: from the second empty poll in a row on, vt3 sleeps until a key
    // comes instead of spinning.
    const bool idle = idlePolls_ > 0 && !drawn;
    const TerminalInput input = terminal_->ReadKeys(wait || idle ? -1 : 0);
    for (const KeyStroke& key : input.keys) keyboard.Push(key);
    idlePolls_ = input.Empty() ? idlePolls_ + 1 : 0;
    for (const HostCommand command : input.commands) Obey(command);
}

void HostSession::Obey(HostCommand command) {
    switch (command) {
        case HostCommand::Quit:
            throw RunStop{RunOutcome{RunOutcome::How::HostQuit, 0}};
        case HostCommand::Suspend:
            terminal_->Suspend();
            break;
        case HostCommand::Screenshot:
            TakeScreenshot();
            break;
        case HostCommand::TypePrefix:
            break;  // a key, handed over with the others
    }
}

void HostSession::KeyTaken(const std::vector<uint8_t>& bytes) {
    idlePolls_ = 0;
    Snapshot("key " + Hex(bytes));
}

void HostSession::CommandHanded(const std::string& line) {
    idlePolls_ = 0;
    Snapshot("command " + line);
}

void HostSession::TimePassed(uint64_t steps) {
    if (!terminal_) return;
    idlePolls_ = 0;
    owedSteps_ += steps;
    if (owedSteps_ >= SliceSteps) CatchUpTime(true);
}

void HostSession::ToneStarted(uint32_t) {
    RingTerminal();
}

// Listed once the tone has stopped, when its length is known.
void HostSession::ToneEnded(uint32_t frequency, uint64_t steps) {
    Snapshot("tone " + std::to_string(frequency) + " " + std::to_string(steps / StepsPerUnit));
}

void HostSession::BellRang() {
    RingTerminal();
    Snapshot("bell");
}

void HostSession::RingTerminal() {
    if (!terminal_) return;
    // The screen first, so that the bell comes with what caused it.
    Show();
    terminal_->Bell();
}

void HostSession::RunEnded() {
    CatchUpTime(true);
    Show();
    Snapshot("end");
    if (snapshots_) snapshots_->WritePage();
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
