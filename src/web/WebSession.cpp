#include "web/WebSession.h"

#include <emscripten.h>

#include "emu/EmulatedPc.h"
#include "emu/RunOutcome.h"
#include "frontend/SnapshotEvents.h"

namespace {

constexpr uint64_t StepsPerMs = 300;
// Sleeps are gathered into slices, so that a long pause costs few trips
// through the page's event loop.
constexpr uint64_t SliceSteps = 10 * StepsPerMs;

// The run's stack is put aside until the page pushes a key or stops it.
// (JavaScript, which clang-format would take apart.)
// clang-format off
EM_ASYNC_JS(void, AwaitPageKey, (), {
    await new Promise(resolve => { Module.vt3Wake = resolve; });
});

EM_JS(void, WakeRun, (), {
    const wake = Module.vt3Wake;
    Module.vt3Wake = null;
    if (wake) wake();
});
// clang-format on

}  // namespace

void WebSession::KeyWanted(Keyboard& keyboard, bool wait) {
    if (headless_) throw RunStop{RunOutcome{RunOutcome::How::KeysExhausted, 0}};
    StopIfAsked();
    Sleep(owedSteps_);
    // A question polls in a loop that does nothing else: from the second
    // empty poll in a row the run waits for the page instead of spinning.
    if (!wait && idlePolls_++ == 0) return;
    while (keyboard.Empty() && !stopAsked_) {
        waiting_ = true;
        AwaitPageKey();
    }
    waiting_ = false;
    idlePolls_ = 0;
    StopIfAsked();
}

void WebSession::Push(KeyStroke key) {
    if (pc_) pc_->keyboard().Push(key);
    Wake();
}

void WebSession::Stop() {
    stopAsked_ = true;
    Wake();
}

// The run goes on once the page has returned to its event loop.
void WebSession::Wake() {
    if (!waiting_) return;
    waiting_ = false;
    WakeRun();
}

void WebSession::StopIfAsked() {
    if (stopAsked_) throw RunStop{RunOutcome{RunOutcome::How::HostQuit, 0}};
}

void WebSession::Sleep(uint64_t steps) {
    owedSteps_ = 0;
    if (pace_ == Pace::RealTime && steps >= StepsPerMs)
        emscripten_sleep(static_cast<unsigned>(steps / StepsPerMs));
    StopIfAsked();
}

void WebSession::TimePassed(uint64_t steps) {
    idlePolls_ = 0;
    if (pace_ == Pace::Instant) return;
    owedSteps_ += steps;
    if (owedSteps_ >= SliceSteps) Sleep(owedSteps_);
}

void WebSession::Record(std::string what) {
    events_ += what;
    events_ += '\n';
}

std::string WebSession::TakeEvents() {
    std::string taken;
    taken.swap(events_);
    return taken;
}

void WebSession::KeyTaken(const std::vector<uint8_t>& bytes) {
    idlePolls_ = 0;
    Record(KeyEvent(bytes));
}

void WebSession::CommandHanded(const std::string& line) {
    idlePolls_ = 0;
    Record(CommandEvent(line));
}

// The page sounds a tone while it lasts, so it hears of its start too.
void WebSession::ToneStarted(uint32_t frequency) {
    Record("tone-start " + std::to_string(frequency));
}

void WebSession::ToneEnded(uint32_t frequency, uint64_t steps) {
    Record(ToneEvent(frequency, steps));
}

void WebSession::BellRang() {
    Record(BellEvent);
}

void WebSession::RunEnded() {
    Record(EndEvent);
}

std::string WebSession::NoDosRunnerText() const {
    return "Cannot run DOS programs in this page";
}
