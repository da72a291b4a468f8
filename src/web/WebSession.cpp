#include "web/WebSession.h"

#include <emscripten.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "emu/EmulatedPc.h"
#include "emu/RunOutcome.h"
#include "frontend/DosBoxHandOff.h"
#include "frontend/DosRunWords.h"
#include "frontend/ScreenView.h"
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
EM_JS(int, PageRunsDos, (), {
    return Module.vt3DosRunner ? 1 : 0;
});

// The page's DOSBox runs the job; the answer is "HOW<tab>CODE<tab>CAUSE".
EM_ASYNC_JS(char*, RunDosInPage, (const char* job), {
    let answer;
    try {
        answer = await Module.vt3RunDosJob(JSON.parse(vt3BytesToString(job)));
    } catch (e) {
        answer = 'not-started\t0\t' + (e && e.message ? e.message : String(e));
    }
    return allocateUTF8(answer);
});

EM_JS(void, StopDosInPage, (), {
    if (Module.vt3DosStop) Module.vt3DosStop();
});
// clang-format on

// Where the page's DOSBox finds a path of the module's file system: the
// same path, relative (the module's working directory is its root).
std::string InPage(const std::string& path) {
    size_t at = 0;
    while (at < path.size() && path[at] == '/') ++at;
    return path.substr(at);
}

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Through stdio: streams would add about 400 KB to the module.
void WriteFile(const std::string& path, const void* data, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(data, 1, size, out) == size;
    const bool closed = out && std::fclose(out) == 0;
    if (!written || !closed) throw std::runtime_error("cannot write " + path + " for DOSBox");
}

// The private drive's files live here in the module and in the page's DOSBox.
constexpr const char* OwnDirectory = "/vt3run";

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
    if (dosRunning_) StopDosInPage();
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
    changed_.clear();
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

// Said once until the page reads the events: a COPY of many files is one line.
void WebSession::DriveChanged(char drive) {
    if (changed_.find(drive) != std::string::npos) return;
    changed_ += drive;
    Record(std::string("changed ") + drive);
}

void WebSession::RunEnded() {
    Record(EndEvent);
}

bool WebSession::RunDosProgram(const DosProgramRequest& request) {
    if (!PageRunsDos()) return false;
    const std::string& program = request.program;
    std::string how = "not-started", cause;
    int code = 0;
    try {
        DosProgramRequest inPage = request;
        for (auto& mount : inPage.mounts) mount.second = InPage(mount.second);
        for (auto& image : inPage.images) image.file = InPage(image.file);
        const DosBoxHandOff handOff = MakeDosBoxHandOff(inPage, InPage(OwnDirectory), true, false);
        mkdir(OwnDirectory, 0700);
        WriteFile(std::string(OwnDirectory) + "/" + HandOffBatch, handOff.batch.data(),
                  handOff.batch.size());
        const std::vector<uint8_t> screen = SavedScreenForDosBox(*pc_);
        WriteFile(std::string(OwnDirectory) + "/" + HandOffScreen, screen.data(), screen.size());
        std::remove((std::string(OwnDirectory) + "/" + HandOffStatus).c_str());
        std::remove((std::string(OwnDirectory) + "/" + HandOffStarted).c_str());
        std::string job = "{\"own\":" + Json(InPage(OwnDirectory)) +
                          ",\"program\":" + Json(program) + ",\"commands\":[";
        for (size_t i = 0; i < handOff.commands.size(); ++i)
            job += (i ? "," : "") + Json(handOff.commands[i]);
        job += "],\"mounts\":[";
        for (size_t i = 0; i < inPage.mounts.size(); ++i) {
            if (inPage.mounts[i].first == 'Z') continue;
            job += std::string(job.back() == '[' ? "" : ",") +
                   "{\"drive\":" + Json(std::string(1, inPage.mounts[i].first)) +
                   ",\"path\":" + Json(inPage.mounts[i].second) + "}";
        }
        job += "],\"images\":[";
        for (size_t i = 0; i < inPage.images.size(); ++i)
            job += std::string(i ? "," : "") +
                   "{\"drive\":" + Json(std::string(1, inPage.images[i].drive)) +
                   ",\"path\":" + Json(inPage.images[i].file) + "}";
        job += "]}";
        dosRunning_ = true;
        char* answer = RunDosInPage(job.c_str());
        dosRunning_ = false;
        // "HOW<tab>CODE<tab>CAUSE"
        const std::string fields = answer ? answer : "";
        free(answer);
        const size_t first = std::min(fields.find('\t'), fields.size());
        const size_t second = std::min(fields.find('\t', first + 1), fields.size());
        how = fields.substr(0, first);
        code = std::atoi(fields.substr(std::min(first + 1, fields.size()), second - first).c_str());
        cause = fields.substr(std::min(second + 1, fields.size()));
        if (const size_t end = cause.find('\n'); end != std::string::npos) cause.resize(end);
    } catch (const std::exception& e) {
        dosRunning_ = false;
        cause = e.what();
    }
    DosRunEnd end{DosRunEnd::How::NotStarted, code, cause};
    if (how == "ended") end.how = DosRunEnd::How::Ended;
    if (how == "stopped") end.how = DosRunEnd::How::Stopped;
    if (how == "broke") end.how = DosRunEnd::How::Failed;
    const auto [summary, screenLine] =
        DescribeDosRun(program, "DOSBox in this page", false, end, "was ended from the page");
    Record("dos-run " + summary);
    if (!screenLine.empty()) pc_->dos().Print(screenLine + "\r\n");
    StopIfAsked();
    return true;
}

std::string WebSession::NoDosRunnerText() const {
    return "Cannot run DOS programs in this page";
}
