#include "host/TerminalRestore.h"

#include <errno.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace TerminalRestore {

volatile std::sig_atomic_t Resized = 0;
volatile std::sig_atomic_t Resumed = 0;

namespace {

int terminalFd = -1;  // the modes are read and set here
int outputFd = -1;    // the byte sequences go here
struct termios original;
struct termios running;
bool haveRunning = false;
// Fixed buffers, since a handler may not allocate.
char enterBytes[256];
size_t enterLength = 0;
char leaveBytes[256];
size_t leaveLength = 0;

const int EndingSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                             SIGABRT, SIGBUS,  SIGFPE, SIGILL};

void WriteAll(const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = write(outputFd, bytes, length);
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void OnEndingSignal(int sig) {
    Restore();
    // SA_RESETHAND gave the signal its default action back; SA_NODEFER lets
    // it through at once.
    raise(sig);
}

void OnStop(int) {
    const int saved = errno;
    Restore();
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Here again after SIGCONT.
    struct sigaction again {};
    again.sa_handler = OnStop;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    if (haveRunning) tcsetattr(terminalFd, TCSADRAIN, &running);
    WriteAll(enterBytes, enterLength);
    Resumed = 1;
    errno = saved;
}

void OnResize(int) {
    Resized = 1;
}

void Copy(const std::string& from, char* to, size_t& length) {
    length = from.size() < 255 ? from.size() : 255;
    memcpy(to, from.data(), length);
}

}  // namespace

void Begin(int fd, int output) {
    terminalFd = fd;
    outputFd = output;
    tcgetattr(fd, &original);
    for (int sig : EndingSignals) {
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
    struct sigaction stop {};
    stop.sa_handler = OnStop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
    struct sigaction resize {};
    resize.sa_handler = OnResize;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);
}

void SetRunning(const std::string& enter, const std::string& leave) {
    haveRunning = tcgetattr(terminalFd, &running) == 0;
    Copy(enter, enterBytes, enterLength);
    Copy(leave, leaveBytes, leaveLength);
}

void Restore() {
    if (terminalFd < 0) return;
    WriteAll(leaveBytes, leaveLength);
    tcsetattr(terminalFd, TCSADRAIN, &original);
}

void End() {
    if (terminalFd >= 0) tcsetattr(terminalFd, TCSADRAIN, &original);
    for (int sig : EndingSignals) signal(sig, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
    terminalFd = -1;
}

}  // namespace TerminalRestore
