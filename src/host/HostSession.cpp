#include "host/HostSession.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "emu/EmulatedPc.h"
#include "emu/RunOutcome.h"
#include "emu/dos/DosPath.h"
#include "frontend/DosBoxHandOff.h"
#include "frontend/DosRunWords.h"
#include "frontend/ScreenView.h"
#include "frontend/SnapshotEvents.h"
#include "host/DosRunner.h"
#include "host/Screenshot.h"

namespace {

constexpr uint64_t StepsPerMs = 300;
// Sleeps are gathered into slices of this length, so a long pause costs few
// wake-ups and the screen is shown once per slice.
constexpr uint64_t SliceSteps = 10 * StepsPerMs;

// How a program handed to `engine` ended, in the words of every front end.
DosRunWords DescribeRun(const std::string& program, const DosEngine& engine,
                        const DosRunResult& result) {
    const bool dosBox = engine.kind == DosEngine::Kind::DosBox;
    DosRunEnd end{DosRunEnd::How::Failed, result.exitCode, result.cause};
    if (result.how == DosRunResult::How::Ended) end.how = DosRunEnd::How::Ended;
    if (result.how == DosRunResult::How::NotStarted) end.how = DosRunEnd::How::NotStarted;
    return DescribeDosRun(program, dosBox ? "DOSBox (" + engine.command + ")" : engine.command,
                          !dosBox, end);
}

}  // namespace

HostSession::HostSession(Terminal* terminal, std::unique_ptr<SnapshotWriter> snapshots,
                         DosEngine engine, unsigned dosTimeoutSeconds, EndSummary& summary)
    : terminal_(terminal),
      snapshots_(std::move(snapshots)),
      engine_(std::move(engine)),
      dosTimeoutSeconds_(dosTimeoutSeconds),
      summary_(summary) {}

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
        summary_.Add("The screen was saved as " + std::filesystem::absolute(base).string() +
                     ".png, .txt and .bin");
    } catch (const std::exception& e) {
        summary_.Add(std::string("The screen was not saved: ") + e.what());
    }
}

void HostSession::CatchUpTime(bool drawFirst) {
    if (!terminal_ || owedSteps_ < StepsPerMs) return;
    if (drawFirst) Show();
    using namespace std::chrono;
    const auto until = steady_clock::now() + microseconds(owedSteps_ * 1000 / StepsPerMs);
    owedSteps_ = 0;
    // The time passes watching the terminal, so that the host key answers
    // during a tone or a pause as at once as at a question.
    for (auto now = steady_clock::now(); now < until; now = steady_clock::now()) {
        const auto left = duration_cast<microseconds>(until - now).count();
        const TerminalInput input = terminal_->ReadKeys(static_cast<int>((left + 999) / 1000));
        if (pc_) Take(input, pc_->keyboard());
    }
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
    idlePolls_ = input.Empty() ? idlePolls_ + 1 : 0;
    Take(input, keyboard);
}

// The keys go to the PC, as many as its buffer holds (the rest are lost with
// a bell, as the BIOS loses them); the host key's commands are carried out
// here, whatever is queued.
void HostSession::Take(const TerminalInput& input, Keyboard& keyboard) {
    bool lost = false;
    for (const KeyStroke& key : input.keys) lost = !keyboard.Type(key) || lost;
    if (lost) terminal_->Bell();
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

void HostSession::PollKeys(Keyboard& keyboard) {
    if (!terminal_) return;
    Show();
    // Between batch lines the host key works as it does at a question.
    Take(terminal_->ReadKeys(0), keyboard);
}

void HostSession::KeyTaken(const std::vector<uint8_t>& bytes) {
    idlePolls_ = 0;
    Snapshot(KeyEvent(bytes));
    // Keys still queued do not keep the terminal from being read.
    if (terminal_ && pc_) Take(terminal_->ReadKeys(0), pc_->keyboard());
}

void HostSession::CommandHanded(const std::string& line) {
    idlePolls_ = 0;
    Snapshot(CommandEvent(line));
    // The installer copies with COPY, then the launcher runs the game from
    // where it was installed.
    const std::string command = UpperCase(line);
    if (command.compare(0, 5, "COPY ") == 0) copied_ = true;
    if (command == "VXRUN" && copied_ && pc_) {
        DosKernel& dos = pc_->dos();
        const char drive = dos.CurrentDrive();
        const auto volume = dos.VolumeOf(drive);
        const std::string directory = dos.CurrentDirectory(drive).value_or("\\");
        if (volume && !volume->HostDirectory().empty())
            installed_ = GamePlace{drive, directory, volume->HostDirectory().string()};
        else if (volume && !volume->HostImage().empty())
            installed_ = GamePlace{drive, directory, volume->HostImage().string(), true};
    }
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
    Snapshot(ToneEvent(frequency, steps));
}

void HostSession::BellRang() {
    RingTerminal();
    Snapshot(BellEvent);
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
    Snapshot(EndEvent);
    if (snapshots_) snapshots_->WritePage();
}

bool HostSession::RunDosProgram(const DosProgramRequest& request) {
    const std::string& program = request.program;
    if (engine_.kind == DosEngine::Kind::None) {
        // The interpreter says on the screen that it cannot run it.
        summary_.Add(program + " was not run: no DOS engine, " + engine_.why + ".");
        if (const std::string advice = AdviceToRun(engine_); !advice.empty()) summary_.Add(advice);
        // Not running it is what --dos-runner none asks for.
        if (engine_.setting != "none") dosProgramFailed_ = true;
        return false;
    }
    DosRunSettings settings;
    settings.timeoutSeconds = dosTimeoutSeconds_;
    std::string logTrouble;
    const bool dosBox = engine_.kind == DosEngine::Kind::DosBox;
    if (dosBox) {
        settings.logPath = NewDosBoxLogPath(logTrouble);
        settings.screenHelper = FindScreenHelper();
        if (settings.screenHelper.empty())
            summary_.Add(
                "DOSBox showed its own screen first: SCREEN.COM, which puts the "
                "launcher's back, is not built (that needs a g++ that compiles with -m16).");
        if (pc_) settings.screen = SavedScreenForDosBox(*pc_);
    }
    if (terminal_) {
        Show();
        terminal_->Leave(dosBox);
        if (dosBox) settings.quitAsked = [this] { return terminal_->QuitTypedAway(); };
        // The normal screen is what the user sees meanwhile: it says why
        // nothing happens in it.
        if (dosBox) {
            std::printf("vt3: %s runs in DOSBox's window; vt3 goes on when it ends.\n",
                        program.c_str());
            std::fflush(stdout);
        }
    }
    const DosRunResult result = RunDosProgramOn(engine_, request, settings);
    if (terminal_) terminal_->Return();

    const auto [summaryLine, screenLine] = DescribeRun(request.program, engine_, result);
    summary_.Add(summaryLine);
    if (!result.advice.empty()) summary_.Add(result.advice);
    if (!result.guard.empty()) summary_.Add(result.guard);
    // Only a log that holds something is named, whenever DOSBox ran.
    if (!result.log.empty()) summary_.Add("DOSBox's log: " + result.log);
    if (!result.logTrouble.empty()) logTrouble = result.logTrouble;
    if (!logTrouble.empty()) summary_.Add("DOSBox's log was not written: " + logTrouble);
    if (!result.logFailure.empty()) {
        summary_.Add(result.logFailure + ".");
        hostWriteFailed_ = true;
    }
    if (result.how == DosRunResult::How::QuitAsked)
        throw RunStop{RunOutcome{RunOutcome::How::HostQuit, 0}};
    if (!screenLine.empty()) {
        dosProgramFailed_ = true;
        if (pc_) pc_->dos().Print(screenLine + "\r\n");
    }
    return true;
}

// The same reason the summary gives; what would run them comes there too.
std::string HostSession::NoDosRunnerText() const {
    return "Cannot run DOS programs here: " + engine_.why;
}
